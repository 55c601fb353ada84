// Method values: obj.method read without a call becomes a function that calls the method on obj,
// since a JavaScript member read loses its `this`.
#include "frontend/lower/services/closures/closure_generator.h"

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/closures/instance_members.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;

// The whole object is evaluated inside the new function, which has a `this` of its own: every
// `this`, `super` and field or method named without `this.` in it becomes the enclosing method's
// alias, except inside functions nested in the object.
class ThisReplacer : public VisitorVisitChildrenByDefault {
 public:
  ThisReplacer(TransformationHelper& helper, Node& method) : helper_(helper), method_(method) {
    trackExpressionSlots = true;
  }

  using VisitorVisitChildrenByDefault::visit;
  void visit(ThisExpression& node) override { replace(helper_.createThisOrSuperReference(node, method_)); }
  void visit(SuperExpression& node) override { replace(helper_.createThisOrSuperReference(node, method_)); }
  void visit(FunctionExpression&) override {}
  void visit(MemberExpression& node) override {
    visitChildExpression(node.object);
    if (node.computed) visitChildExpression(node.property);
  }
  void visit(Identifier& node) override {
    if (!node.isReference || !refersToInstanceMember(node)) return;
    const KelvType type = ga::getTypeOrNone(node);
    const auto symbol = ga::getSymbol(node);
    replace(helper_.nodeCreator().createSymbolReference(helper_.createThisReference(method_), symbol, type));
  }

 private:
  void replace(std::unique_ptr<Expression> replacement) {
    if (expressionSlots.empty()) return;
    std::unique_ptr<Expression>& slot = *expressionSlots.back();
    if (slot->parent != nullptr) helper_.nodeCreator().setParent(*slot->parent, *replacement);
    slot = std::move(replacement);
  }

  TransformationHelper& helper_;
  Node& method_;
};

class ClosureGeneratorImpl : public IClosureGenerator {
 public:
  ClosureGeneratorImpl(ModifiersResolver& modifiers, TransformationHelper& helper)
      : modifiers_(modifiers), helper_(helper) {}

  bool needsClosure(const MemberExpression& member) override {
    // A called method is no value: that answer, the usual one, needs no declaration lookup.
    if (member.computed || isCalled(member)) return false;
    const auto& symbol = ga::getSymbol(member);
    auto* declaration = parser::symbolNode(symbol);
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FunctionDeclaration ||
        !ga::hasOwnerClass(*declaration)) {
      return false;
    }
    const Modifiers modifiers = modifiers_.getSymbolModifiers(*symbol);
    return !modifiers.has(StaticModifier) && !modifiers.has(PropertyModifier);
  }

  // function(<p1>, ..., <pn>) { return <object>.<method>(<p1>, ..., <pn>); } in place of the access;
  // `this` in the object becomes the enclosing method's alias, since the function has its own.
  void generateClosure(MemberExpression& member, Node* currentMethod, std::unique_ptr<Expression>& slot) override {
    if (auto* instantiation = parser::nodeAs<GenericInstantiation>(member.parent);
        instantiation && needsInstantiationClosure(*instantiation)) {
      return;
    }
    const auto method = ga::getSymbol(member);
    const KelvType type = ga::getTypeOrNone(member);
    const auto scope = member.scope;
    Node* parent = member.parent;
    std::unique_ptr<Expression> object = std::move(member.object);
    if (currentMethod != nullptr) replaceThis(object, *currentMethod);
    TypedNodeCreator& creator = helper_.nodeCreator();
    // Read through `?.`, the value is typed as an optional function: its parameters are the
    // function's.
    forward(type, type.stripOptional(), scope, parent, slot, [&](std::vector<std::unique_ptr<Expression>> arguments) {
      return creator.createSymbolCall(std::move(object), method, std::move(arguments));
    });
  }

  bool needsInstantiationClosure(const GenericInstantiation& instantiation) override {
    const KelvType& type = ga::getTypeOrNone(instantiation);
    if (type.getTag() != KelvType::Callable || !type.hasTypeArguments() || !instantiation.base) return false;
    if (isCalled(instantiation)) return false;
    const auto& symbol = ga::getSymbol(*instantiation.base);
    auto* declaration = parser::symbolNode(symbol);
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FunctionDeclaration) return false;
    return !modifiers_.getSymbolModifiers(*symbol).has(PropertyModifier);
  }

  // function(<p1>, ..., <pn>) { return <callee><<type arguments>>(<p1>, ..., <pn>); }: the call
  // keeps the instantiated type, whose type arguments become descriptor arguments.
  void generateInstantiationClosure(GenericInstantiation& instantiation, Node* currentMethod,
                                    std::unique_ptr<Expression>& slot) override {
    const KelvType type = ga::getTypeOrNone(instantiation);
    const auto scope = instantiation.scope;
    Node* parent = instantiation.parent;
    std::unique_ptr<Expression> callee = std::move(slot);
    auto* baseMember = parser::nodeAs<MemberExpression>(instantiation.base);
    if (currentMethod != nullptr && baseMember) {
      replaceThis(baseMember->object, *currentMethod);
    }
    // The value itself is a plain function of the instantiated signature.
    const type::Callable& callable = type.getCallableObj();
    const KelvType valueType = TypeCreator::makeCallable(callable.returnType, *callable.parameterTypes,
                                                         callable.parameterNames, callable.variadicIndex);
    TypedNodeCreator& creator = helper_.nodeCreator();
    forward(valueType, type, scope, parent, slot, [&](std::vector<std::unique_ptr<Expression>> arguments) {
      return creator.createCallExpression(std::move(callee), std::move(arguments), type.getReturnType());
    });
  }

 private:
  // Called through any chain of generic instantiations around it: obj.run() and obj.run<int>().
  static bool isCalled(const Expression& value) {
    const Node* last = &value;
    const Node* parent = value.parent;
    while (parent != nullptr && parent->nodeKind() == NodeKind::GenericInstantiation) {
      last = parent;
      parent = parent->parent;
    }
    const auto* call = parser::nodeAs<CallExpression>(parent);
    return call && call->callee.get() == last;
  }

  // The forwarding function of the given type in `slot`: it returns the call made of its
  // parameters.
  template <typename MakeCall>
  void forward(const KelvType& type, const KelvType& parameterSource, const std::weak_ptr<symbol_table::Scope>& scope,
               Node* parent, std::unique_ptr<Expression>& slot, MakeCall makeCall) {
    TypedNodeCreator& creator = helper_.nodeCreator();
    auto function = helper_.createFunctionExpression(
        parameterSource,
        [&](FunctionExpression* created, std::weak_ptr<symbol_table::Scope> bodyScope) {
          std::vector<std::unique_ptr<Expression>> arguments;
          for (auto& parameter : created->params) {
            arguments.push_back(helper_.createParameterIdentifier(*parameter, bodyScope));
          }
          std::vector<std::unique_ptr<Statement>> body;
          body.push_back(creator.createReturnStatement(makeCall(std::move(arguments)), bodyScope));
          return creator.createBlockStatement(std::move(body), bodyScope);
        },
        scope);
    ga::setType(*function, type);
    if (parent != nullptr) creator.setParent(*parent, *function);
    slot = std::move(function);
  }

  void replaceThis(std::unique_ptr<Expression>& object, Node& method) {
    ThisReplacer replacer(helper_, method);
    replacer.visitChildExpression(object);
  }

  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
};

}  // namespace

std::unique_ptr<IClosureGenerator> createClosureGenerator(StdlibSymbols&, ModifiersResolver& modifiers, ITypeUtils&,
                                                          TransformationHelper& helper) {
  return std::make_unique<ClosureGeneratorImpl>(modifiers, helper);
}

}  // namespace kelv::frontend
