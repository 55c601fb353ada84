/*
 * Builds the syntax tree of a class whose instances describe one generic type at run time, when
 * its arguments become known. create makes the empty class, then fills it with a constructor and
 * three methods. The generated constructor stores the type arguments, the optional flag and the
 * full name in fields of this, and the generated methods read the arguments and the name back from
 * there. Fields and methods are identified by a kind number instead of a text name. The commit
 * callback of each class waits in pending_ until finish runs it, so finish has to follow the last
 * create.
 */
#include "frontend/lower/services/rtti/runtime_class_of_gen_type_creator.h"

#include <utility>
#include <vector>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/generic_fqn_generator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ScopeRef = std::weak_ptr<symbol_table::Scope>;
using ExpressionPtr = std::unique_ptr<parser::Expression>;
using ExpressionList = std::vector<ExpressionPtr>;
using StatementList = std::vector<std::unique_ptr<parser::Statement>>;

// The descriptors of the type arguments are the elements of the constructor's first
// parameter; the Optional suffix follows its second.
class ConstructorArguments final : public generic_fqn_generator::IRefToRttiGen {
 public:
  ConstructorArguments(TypedNodeCreator& nodes, SymbolPtr args, SymbolPtr opt)
      : nodes_(nodes), args_(std::move(args)), opt_(std::move(opt)) {}

  // Yields args[index], so index 1 becomes args[1]. The static type is ignored because the real
  // argument is known only when the generated constructor runs.
  ExpressionPtr typeArgumentDescriptor(const KelvType&, std::uint64_t index, const ScopeRef& scope) override {
    return nodes_.createMemberExpression(
        nodes_.createSymbolIdentifierExpression(args_, scope),
        nodes_.createNumericLiteral(static_cast<std::int64_t>(index), scope, KelvType::intType()),
        KelvType::externalType());
  }
  bool isOptionalAtRunTime() const override { return true; }
  // Builds a new read of opt on each call, since the caller takes ownership of the node.
  ExpressionPtr createOptionalTest(const ScopeRef& scope) override {
    return nodes_.createSymbolIdentifierExpression(opt_, scope);
  }

 private:
  TypedNodeCreator& nodes_;
  SymbolPtr args_;
  SymbolPtr opt_;
};

class RuntimeClassOfGenTypeCreatorImpl final : public IRuntimeClassOfGenTypeCreator {
 public:
  RuntimeClassOfGenTypeCreatorImpl(StdlibSymbols& stdlib, TransformationHelper& helper)
      : stdlib_(stdlib), helper_(helper), nodes_(helper.nodeCreator()) {}

  bool isApplicable(const KelvType& definition) const override {
    if (!definition.isStruct()) return false;
    // A struct type without a symbol is refused too, and create then puts its class into the
    // program target.
    auto symbol = definition.getSymbol();
    return symbol && !isSymbolDeclaredInModule(*symbol);
  }

  // The returned symbol can be used at once, but the class's commit callback is only queued here.
  // The constructor and the methods attach themselves through classSymbol, so it has to be fetched
  // before any of them is added.
  SymbolPtr create(const KelvType& definition, const SymbolPtr& factory) override {
    std::uint32_t target =
        isApplicable(definition) ? TransformationHelper::kMainTarget : TransformationHelper::kProgramTarget;
    CommitCallback commit;
    parser::ClassDeclaration* declaration = helper_.createInternalClass(target, nullptr, commit);
    pending_.push_back(std::move(commit));
    SymbolPtr classSymbol = getDeclarationSymbol(*declaration);
    addConstructor(*declaration, classSymbol, definition);
    addIsInstance(classSymbol, definition);
    addToStringOf(classSymbol, definition);
    addNullableOf(classSymbol, definition, factory);
    return classSymbol;
  }

  // A class created after this call keeps its callback waiting until finish is called again.
  void finish() override { helper_.runPendingCallbacks(pending_); }

 private:
  ExpressionPtr thisMember(const SymbolPtr& classSymbol, std::uint32_t kind, const ScopeRef& scope) {
    return helper_.createInternalMemberAccess(nodes_.createThisExpression(classSymbol, scope), kind,
                                              KelvType::externalType());
  }

  // Yields this.<type arguments>[index] for use in method bodies, where the constructor's
  // parameters are out of reach. The index is the position of the parameter in the generic
  // definition, the same order in which the constructor's array is filled.
  ExpressionPtr typeArgument(const SymbolPtr& classSymbol, std::uint64_t index, const ScopeRef& scope) {
    return nodes_.createMemberExpression(
        thisMember(classSymbol, TypeArgumentsKind, scope),
        nodes_.createNumericLiteral(static_cast<std::int64_t>(index), scope, KelvType::intType()),
        KelvType::externalType());
  }

  void addConstructor(parser::ClassDeclaration& declaration, const SymbolPtr& classSymbol, const KelvType& definition) {
    auto constructor =
        nodes_.createConstructorDeclaration({KelvType::externalType(), KelvType::boolType()}, classSymbol);
    parser::BlockStatement& body = *constructor->body;
    ScopeRef scope = body.scope;
    SymbolPtr args = getParameterSymbol(constructor->params[0].get());
    SymbolPtr opt = getParameterSymbol(constructor->params[1].get());
    // Appends one assignment to a field of this, so the order of the calls below is the order in
    // which the generated constructor runs them. The reference to body stays good until the
    // constructor is moved into the class, because only the owning pointer moves.
    auto assign = [&](std::uint32_t kind, ExpressionPtr value) {
      auto statement = nodes_.createAssignmentStatement(thisMember(classSymbol, kind, scope), std::move(value));
      nodes_.setParent(body, *statement);
      body.body.push_back(std::move(statement));
    };
    assign(TypeArgumentsKind, nodes_.createSymbolIdentifierExpression(args, scope));
    assign(IsOptionalKind, nodes_.createSymbolIdentifierExpression(opt, scope));
    // The name is built from the parameters themselves and not from the fields, so it does not
    // depend on the two assignments above having run.
    ConstructorArguments descriptors(nodes_, args, opt);
    // As a nullable type, so that the suffix follows opt at run time.
    assign(FullNameKind, generic_fqn_generator::generateFqnExpression(TypeCreator::makeNullable(definition),
                                                                      descriptors, scope, helper_));
    // Inserting at the current size appends the constructor after whatever the class body already
    // holds. The local pointer is empty afterwards, so the body must be complete by now.
    insertChildWithParent(nodes_.nodeCreator(), declaration, declaration.body, declaration.body.size(),
                          std::move(constructor));
  }

  // Adds a method to the class and tags its name with kind, by which the member is identified. The
  // body builders passed in capture their surroundings by reference, so they are valid only while
  // the calling add method is running.
  parser::FunctionDeclaration* addMethod(const SymbolPtr& classSymbol, std::uint32_t kind, const KelvType& callable,
                                         const MethodBodyBuilder& body) {
    SymbolPtr method;
    parser::FunctionDeclaration* function = helper_.createFunction(method, callable, classSymbol, body, 0);
    if (function->name) global_annotation::setNameKind(*function->name, kind);
    return function;
  }

  // Gives a function type whose parameters and result are all external: 1 stands for one external
  // parameter, 0 for an empty list. The round brackets around the count and the type matter, as
  // they select the constructor that repeats one element.
  static KelvType externalFunction(std::uint64_t parameters) {
    return TypeCreator::makeCallableUnnamed(
        KelvType::externalType(), std::make_shared<const TypeVector>(TypeVector(parameters, KelvType::externalType())),
        KelvType::kNoVariadic);
  }

  void addIsInstance(const SymbolPtr& classSymbol, const KelvType& definition) {
    addMethod(classSymbol, IsInstanceKind, externalFunction(1),
              [&](parser::FunctionDeclaration* function, ScopeRef scope) {
                SymbolPtr x = getParameterSymbol(function->params[0].get());
                ExpressionPtr test = instanceTest(classSymbol, definition, x, scope);
                StatementList statements;
                statements.push_back(nodes_.createReturnStatement(std::move(test), scope, KelvType::externalType()));
                return nodes_.createBlockStatement(std::move(statements), scope);
              });
  }

  // x != null && x.<field of P0> == this.<typeArguments>[0] && ...: null is an instance of no
  // generic type, and its fields must not be read.
  ExpressionPtr instanceTest(const SymbolPtr& classSymbol, const KelvType& definition, const SymbolPtr& x,
                             const ScopeRef& scope) {
    auto generic = definition.getSymbol();
    auto* parameters = generic ? getGenericParameters(*generic) : nullptr;
    // Arrays, callables and structs without type parameters carry no fields to compare, so their
    // test is the constant false.
    if (!definition.isStruct() || !parameters || parameters->empty()) return nodes_.createBooleanLiteral(false, scope);
    auto& genericDeclaration = *parser::symbolNode<parser::Declaration>(*generic);
    ExpressionPtr result = helper_.createEqualityTest(true, nodes_.createSymbolIdentifierExpression(x, scope));
    // Each round wraps the previous result on the left. Two parameters give ((x != null && x.<P0>
    // == this.<args>[0]) && x.<P1> == this.<args>[1]), so the null test runs before any field is
    // read.
    for (std::size_t i = 0; i < parameters->size(); ++i) {
      // x gets a new identifier node in each round because a node has a single owner.
      auto field = helper_.createGenericParamFieldAccess(nodes_.createSymbolIdentifierExpression(x, scope),
                                                         *(*parameters)[i], genericDeclaration);
      auto term = nodes_.createBinaryExpression(parser::BinaryExpression::Equal, std::move(field),
                                                typeArgument(classSymbol, i, scope), KelvType::boolType());
      result = nodes_.createLogicalExpression(parser::LogicalExpression::And, std::move(result), std::move(term),
                                              KelvType::boolType());
    }
    return result;
  }

  void addToStringOf(const SymbolPtr& classSymbol, const KelvType& definition) {
    addMethod(classSymbol, ToStringOfKind, externalFunction(1),
              [&](parser::FunctionDeclaration* function, ScopeRef scope) {
                SymbolPtr x = getParameterSymbol(function->params[0].get());
                StatementList statements;
                // Must stay the first statement: the callable case below calls a method on x,
                // which a null x does not have.
                statements.push_back(helper_.createNullTextReturn(x, scope));
                ExpressionPtr text;
                if (!stdlib_.hasStandardLibrary()) {
                  text = nodes_.createStringLiteral("<TEST>", scope);
                } else if (definition.stripOptional().getTag() == KelvType::Callable) {
                  // A callable is asked for its own text, while the other kinds show the name held
                  // by the descriptor.
                  auto callee = nodes_.createMemberAccess(nodes_.createSymbolIdentifierExpression(x, scope), "toString",
                                                          KelvType::stringFunctionType());
                  text = nodes_.createCallExpression(std::move(callee), {}, KelvType::stringType());
                } else {
                  // Built without thisMember, which would type the access as external instead of
                  // string.
                  text = helper_.createInternalMemberAccess(nodes_.createThisExpression(classSymbol, scope),
                                                            FullNameKind, KelvType::stringType());
                }
                statements.push_back(nodes_.createReturnStatement(std::move(text), scope, KelvType::externalType()));
                return nodes_.createBlockStatement(std::move(statements), scope);
              });
  }

  // Returns factory(type arguments..., true), so two parameters give factory(this.<args>[0],
  // this.<args>[1], true). The factory takes the arguments one by one, unlike the constructor,
  // which takes them as one array. The receiver's own optional flag is not consulted.
  void addNullableOf(const SymbolPtr& classSymbol, const KelvType& definition, const SymbolPtr& factory) {
    addMethod(classSymbol, NullableOfKind, externalFunction(0), [&](parser::FunctionDeclaration*, ScopeRef scope) {
      ExpressionList arguments;
      // An array has one type argument, its element type, and is counted here directly instead of
      // through its generic parameters.
      const std::uint64_t count = definition.getTag() == KelvType::Array ? 1 : definition.getGenericParameterCount();
      for (std::uint64_t i = 0; i < count; ++i) {
        arguments.push_back(typeArgument(classSymbol, i, scope));
      }
      arguments.push_back(nodes_.createBooleanLiteral(true, scope));
      auto call = nodes_.createMethodCall(factory, std::move(arguments), scope, KelvType::externalType());
      StatementList statements;
      statements.push_back(nodes_.createReturnStatement(std::move(call), scope, KelvType::externalType()));
      return nodes_.createBlockStatement(std::move(statements), scope);
    });
  }

  StdlibSymbols& stdlib_;
  TransformationHelper& helper_;
  TypedNodeCreator& nodes_;
  std::vector<CommitCallback> pending_;
};

}  // namespace

// Both references are kept, as is the helper's node creator, so stdlib and helper must outlive the
// returned object.
std::unique_ptr<IRuntimeClassOfGenTypeCreator> createRuntimeClassOfGenTypeCreator(StdlibSymbols& stdlib,
                                                                                  TransformationHelper& helper) {
  return std::make_unique<RuntimeClassOfGenTypeCreatorImpl>(stdlib, helper);
}

}  // namespace kelv::frontend
