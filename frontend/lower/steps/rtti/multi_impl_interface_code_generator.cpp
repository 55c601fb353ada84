/*
 * Lets a call through a generic interface reach the right method when one class implements that
 * interface for several type arguments. Generation runs first: each interface method with class
 * implementations gets a dispatch method taking extra type descriptor parameters, and each such
 * class gets an override that compares those descriptors and forwards to the matching
 * implementation. A second walk over the programs then redirects calls whose receiver type still
 * contains a generic parameter, appending the descriptors as arguments. The two phases share the
 * dispatch table, keyed by the original method's symbol, so it must be filled before any call is
 * visited.
 */
#include "frontend/lower/steps/rtti/multi_impl_interface_code_generator.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/dce/multi_impl_interface_info.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/rtti/enclosing_function_visitor.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/kelv_type.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/generic_constraints.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using parser::NodeKind;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ScopeRef = std::weak_ptr<symbol_table::Scope>;
using ExpressionPtr = std::unique_ptr<parser::Expression>;
using ExpressionList = std::vector<ExpressionPtr>;
using StatementList = std::vector<std::unique_ptr<parser::Statement>>;

// Looks beneath statement modifiers, so a wrapped method is found too; a member that is no
// function gives null.
parser::FunctionDeclaration* asFunction(parser::Statement& member) {
  return parser::nodeAs<parser::FunctionDeclaration>(stripStatementModifiers(&member));
}

// The interface declarations of the programs, in tree order.
class InterfaceCollector final : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::InterfaceDeclaration& node) override {
    interfaces.push_back(&node);
    visitChildren(node);
  }
  std::vector<parser::InterfaceDeclaration*> interfaces;
};

// The dispatch method standing in for one interface method. The declaration stays null until the
// first implementing class is handled, and later classes reuse it.
struct Dispatch {
  SymbolPtr symbol;
  parser::FunctionDeclaration* declaration = nullptr;
};

// The inherited walk serves only the call rewriting; it keeps stack_ current, which descriptor
// creation needs to know the functions around a call.
class MultiImplInterfaceCodeGeneratorImpl final : public IMultiImplInterfaceCodeGenerator, EnclosingFunctionVisitor {
 public:
  MultiImplInterfaceCodeGeneratorImpl(StdlibSymbols& stdlib, ITypeUtils& typeUtils, MultiImplInterfaceInfo& info,
                                      TransformationHelper& helper, IRttiGeneratorHelper& rtti)
      : stdlib_(stdlib),
        typeUtils_(typeUtils),
        info_(info),
        helper_(helper),
        nodes_(helper.nodeCreator()),
        rtti_(rtti) {}

  void run(Programs& programs) override {
    InterfaceCollector collector;
    // Collecting ends before anything is generated, since generation adds members to the very
    // bodies this walk goes through.
    for (auto& program : programs) program->accept(collector);
    run(programs, collector.interfaces);
  }

  void run(Programs& programs, const std::vector<parser::InterfaceDeclaration*>& interfaces) override {
    for (parser::InterfaceDeclaration* interface : interfaces) {
      if (info_.isMultiImplInterface(interface)) generate(*interface);
    }
    // Only calls of the dispatched methods change.
    if (dispatches_.empty()) return;
    for (auto& program : programs) program->accept(*this);
  }

  // Turns true with the first dispatch entry and stays true, as entries are never removed.
  bool madeCode() const override { return !dispatches_.empty(); }

 private:
  using EnclosingFunctionVisitor::visit;

  void generate(parser::InterfaceDeclaration& interface) {
    // The member list grows with the dispatch methods: take the methods first.
    std::vector<parser::FunctionDeclaration*> methods;
    for (auto& member : interface.body) {
      if (auto* method = asFunction(*member)) methods.push_back(method);
    }
    for (parser::FunctionDeclaration* method : methods) {
      // The links are copied into a local vector, so the overrides created in the loop cannot
      // disturb the iteration.
      std::vector<symbol_table::Symbol*> links = global_annotation::getOverrideLinks(*method);
      for (symbol_table::Symbol* link : links) {
        parser::Node* linked = link ? declarationOf(*link) : nullptr;
        const SymbolPtr* owner = linked ? global_annotation::findOwnerClass(*linked) : nullptr;
        // Only classes receive a dispatching override; a link to a method redeclared in another
        // interface has no body to forward to.
        if (!owner || !*owner || (*owner)->kind == symbol_table::InterfaceKind) continue;
        handle(interface, *method, *owner);
      }
    }
  }

  void handle(parser::InterfaceDeclaration& interface, parser::FunctionDeclaration& method,
              const SymbolPtr& classSymbol) {
    // A class implementing the method for two type arguments can be linked twice, but its single
    // override already covers both, so the second pair is dropped.
    if (!handled_.insert({&method, classSymbol.get()}).second) return;
    SymbolPtr methodSymbol = method.getSymbol();
    KelvType type = global_annotation::getTypeOrNone(method);
    // Taken before the type grows: it is both the number of arguments to forward and the index of
    // the first descriptor parameter.
    std::uint64_t ordinary = type.getParameterCount();
    std::size_t extra = interface.genericParams ? interface.genericParams->size() : 0;
    for (std::size_t j = 0; j < extra; ++j) {
      // Each insertion goes at the current end. For a method with one parameter on an interface
      // with two generic parameters, the count goes from 1 to 3, with descriptors at indexes 1 and
      // 2.
      type = TypeCreator::withInsertedParameter(type, KelvType::externalType(), type.getParameterCount());
    }
    Dispatch& dispatch = dispatches_[methodSymbol.get()];
    if (!dispatch.declaration) {
      dispatch.declaration = helper_.addClassMethod(dispatch.symbol, type, interface.getSymbol());
      info_.excludeMethod(dispatch.declaration);
    }
    // Gathered before the override is created, so the list holds only the implementations present
    // until then.
    std::vector<parser::FunctionDeclaration*> candidates = implementationsOf(*methodSymbol, classSymbol);
    SymbolPtr overrideSymbol;
    parser::FunctionDeclaration* override = helper_.createOverride(
        overrideSymbol, *dispatch.declaration, classSymbol, [&](parser::FunctionDeclaration* function, ScopeRef scope) {
          return dispatchBody(*function, candidates, ordinary, scope);
        });
    if (override) info_.excludeMethod(override);
  }

  // The class's implementations of the interface method in member order, then those it
  // inherits for other type arguments, nearest base first: its override replaces the bases'.
  std::vector<parser::FunctionDeclaration*> implementationsOf(const symbol_table::Symbol& method,
                                                              const SymbolPtr& classSymbol) {
    std::vector<parser::FunctionDeclaration*> candidates;
    std::vector<KelvType> covered;
    auto* current = dynamic_cast<symbol_table::Struct*>(classSymbol.get());
    // The climb ends at a class without a base, at one whose declaration is not a Structure, or
    // after 256 levels.
    for (int depth = 0; current && depth < 256; ++depth) {
      auto* declaration = dynamic_cast<parser::Structure*>(declarationOf(*current));
      if (!declaration) break;
      for (auto& member : declaration->body) {
        parser::FunctionDeclaration* function = asFunction(*member);
        if (!function || !implements(*function, method)) continue;
        const KelvType& instance = global_annotation::getFunctionType(*function);
        // The class's own implementations are all kept; an inherited one is skipped when a nearer
        // class, or an earlier member, has already covered the same type.
        if (depth > 0 && std::find(covered.begin(), covered.end(), instance) != covered.end()) continue;
        candidates.push_back(function);
        covered.push_back(instance);
      }
      current = current->hasBaseClass ? current->getBaseClass().get() : nullptr;
    }
    return candidates;
  }

  // Matches by symbol identity, so a method that merely shares the name does not count.
  static bool implements(const parser::FunctionDeclaration& function, const symbol_table::Symbol& method) {
    for (const SymbolPtr& parent : global_annotation::getParentMethods(function)) {
      if (parent.get() == &method) return true;
    }
    return false;
  }

  std::unique_ptr<parser::BlockStatement> dispatchBody(parser::FunctionDeclaration& function,
                                                       const std::vector<parser::FunctionDeclaration*>& candidates,
                                                       std::uint64_t ordinary, const ScopeRef& scope) {
    std::vector<SymbolPtr> parameters;
    for (auto& parameter : function.params) parameters.push_back(getParameterSymbol(parameter.get()));
    auto forward = [&](parser::FunctionDeclaration& candidate) {
      ExpressionList arguments;
      // Stops before the descriptor parameters, which the implementation does not take: with one
      // ordinary parameter, (value, descriptor) is forwarded as (value).
      for (std::uint64_t i = 0; i < ordinary && i < parameters.size(); ++i) {
        arguments.push_back(nodes_.createSymbolIdentifierExpression(parameters[i], scope));
      }
      auto call = nodes_.createThisMethodCall(candidate.getSymbol(), std::move(arguments), scope);
      return nodes_.createReturnStatement(std::move(call), scope);
    };
    StatementList statements;
    // A sole candidate needs no test and is called whatever descriptors arrive; with no candidate
    // the body stays empty.
    if (candidates.size() == 1) {
      statements.push_back(forward(*candidates.front()));
    } else if (candidates.size() > 1) {
      // The tests are built outside the walk, so their descriptors are created against a fresh
      // stack with no enclosing function.
      EnclosingFunctionStack noFunctions(nullptr);
      std::unique_ptr<parser::Statement> chain;
      // Built from the last candidate back, each earlier test taking the later as its else.
      for (std::size_t k = candidates.size(); k-- > 0;) {
        // With candidates A and B, B's `if` is made first and has no else; A's `if` then takes it
        // as its else, so A is tested first at run time.
        parser::FunctionDeclaration& candidate = *candidates[k];
        std::vector<KelvType> arguments = typeArgumentsOf(global_annotation::getFunctionType(candidate));
        ExpressionPtr test;
        // Type argument j is compared with the parameter at ordinary + j, and the comparisons are
        // joined with `&&`, so every compared argument must match.
        for (std::size_t j = 0; j < arguments.size() && ordinary + j < parameters.size(); ++j) {
          auto term = nodes_.createBinaryExpression(
              parser::BinaryExpression::Equal, nodes_.createSymbolIdentifierExpression(parameters[ordinary + j], scope),
              rtti_.createTypeDescriptor(arguments[j], scope, noFunctions), KelvType::boolType());
          test = test ? ExpressionPtr(nodes_.createLogicalExpression(parser::LogicalExpression::And, std::move(test),
                                                                     std::move(term), KelvType::boolType()))
                      : std::move(term);
        }
        // With nothing to compare the candidate is taken unconditionally.
        if (!test) test = nodes_.createBooleanLiteral(true, scope);
        chain = nodes_.createIfStatement(std::move(test), forward(candidate), std::move(chain));
      }
      statements.push_back(std::move(chain));
    }
    return nodes_.createBlockStatement(std::move(statements), scope);
  }

  void visit(parser::CallExpression& node) override {
    // Nested calls in the receiver and the arguments are rewritten first; the descriptors appended
    // below are therefore not walked.
    visitChildren(node);
    auto* member = parser::nodeAs<parser::MemberExpression>(node.callee);
    if (!member) return;
    if (member->computed || !member->object) return;
    SymbolPtr symbol = global_annotation::getSymbol(*member);
    if (!symbol) return;
    auto found = dispatches_.find(symbol.get());
    if (found == dispatches_.end()) return;
    const Dispatch& dispatch = found->second;

    KelvType receiver = global_annotation::getTypeOrNone(*member->object);
    // A receiver typed by a bare type parameter has no type arguments of its own, so they are
    // taken from the constraint that leads to the method's interface, if there is one.
    if (receiver.getTag() == KelvType::GenericParameter) {
      const SymbolPtr* owner = global_annotation::findOwnerClass(*declarationOf(*symbol));
      if (owner && *owner) {
        KelvType constraint = constraintReaching(receiver, **owner, stdlib_);
        if (!constraint.isNone()) receiver = constraint;
      }
    }
    // A receiver of type I<T> goes on, optional or not; for I<number> no generic parameter is
    // involved, and the call keeps its original target.
    if (!receiver.stripOptional().hasTypeArguments() || !typeUtils_.containsGenericParameter(receiver)) return;

    KelvType calleeType = global_annotation::getTypeOrNone(*member);
    // Descriptors follow the written arguments in type argument order, matching the parameters
    // added by handle: x.m(a) on I<T, U> passes a, then T's descriptor, then U's. The callee type
    // grows by one parameter for each, so it agrees with the longer argument list.
    for (const KelvType& argument : typeArgumentsOf(receiver)) {
      auto descriptor = rtti_.createTypeDescriptor(argument, node.scope, stack_);
      nodes_.setParent(node, *descriptor);
      node.arguments.push_back(std::move(descriptor));
      if (calleeType.getTag() == KelvType::Callable) {
        calleeType =
            TypeCreator::withInsertedParameter(calleeType, KelvType::externalType(), calleeType.getParameterCount());
      }
    }
    // The old property supplies the scope, so the new identifier must be made before the
    // assignment destroys it.
    auto property = nodes_.createSymbolIdentifier(dispatch.symbol, member->property->scope);
    nodes_.setParent(*member, *property);
    member->property = std::move(property);
    // The access carries its own type and symbol besides the property's, and both must name the
    // dispatch method for later readers of the tree.
    global_annotation::setType(*member, calleeType);
    global_annotation::setSymbol(*member, dispatch.symbol);
  }

  StdlibSymbols& stdlib_;
  ITypeUtils& typeUtils_;
  MultiImplInterfaceInfo& info_;
  TransformationHelper& helper_;
  TypedNodeCreator& nodes_;
  IRttiGeneratorHelper& rtti_;
  // By the interface method's symbol.
  std::unordered_map<const symbol_table::Symbol*, Dispatch> dispatches_;
  // Pairs of interface method and class whose override has already been requested.
  std::set<std::pair<const parser::Node*, const symbol_table::Symbol*>> handled_;
};

}  // namespace

// The generator keeps references to all five services, so they must outlive it.
std::unique_ptr<IMultiImplInterfaceCodeGenerator> createMultiImplInterfaceCodeGenerator(StdlibSymbols& stdlib,
                                                                                        ITypeUtils& typeUtils,
                                                                                        MultiImplInterfaceInfo& info,
                                                                                        TransformationHelper& helper,
                                                                                        IRttiGeneratorHelper& rtti) {
  return std::make_unique<MultiImplInterfaceCodeGeneratorImpl>(stdlib, typeUtils, info, helper, rtti);
}

}  // namespace kelv::frontend
