// Method values: obj.method read without a call becomes a function that calls the method on obj,
// since a JavaScript member read loses its `this`.
#include "frontend/closures/closure_generator.h"

#include "frontend/closures/instance_members.h"
#include "frontend/transform/transformation_helper.h"
#include "frontend/transform/typed_node_creator.h"
#include "frontend/type/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;

// Splits the work in two: needsClosure decides from the symbol and the surrounding nodes, and
// generateClosure rewrites the tree. The second does not repeat the first's tests, so it relies on
// being called for a member that resolves to a method.
class ClosureGeneratorImpl : public IClosureGenerator {
 public:
  ClosureGeneratorImpl(ModifiersResolver& modifiers, TransformationHelper& helper)
      : modifiers_(modifiers), helper_(helper) {}

  bool needsClosure(const MemberExpression& member) override {
    // An access such as obj["run"] is left as it is.
    if (member.computed) return false;
    const auto symbol = ga::getSymbol(member);
    auto* declaration = symbol ? static_cast<Node*>(symbol->node) : nullptr;
    // The owner class separates methods from free functions, which have no object to keep.
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FunctionDeclaration ||
        !ga::hasOwnerClass(*declaration)) {
      return false;
    }
    const Modifiers modifiers = modifiers_.getSymbolModifiers(*symbol);
    // A static method is not called on an instance, and a member with the property modifier is
    // excluded as well.
    if (modifiers.has(StaticModifier) || modifiers.has(PropertyModifier)) return false;
    // A direct call already passes the object as this, so only a read of the method as a value
    // needs the wrapper.
    return !isCalled(member);
  }

  // function(<p1>, ..., <pn>) { return <object>.<method>(<p1>, ..., <pn>); } in place of the access;
  // `this` in the object becomes the enclosing method's alias, since the function has its own.
  void generateClosure(MemberExpression& member, Node* currentMethod, std::unique_ptr<Expression>& slot) override {
    // Symbol, type, scope and parent are copied out first, because the member is about to lose its
    // object and is replaced at the end.
    const auto method = ga::getSymbol(member);
    const KelvType type = ga::getTypeOrNone(member);
    const auto scope = member.scope;
    Node* parent = member.parent;
    std::unique_ptr<Expression> object = std::move(member.object);
    // Done before the object moves into the new function's body, where this would mean something
    // else. With no enclosing method there is no alias to use and the object stays unchanged.
    if (currentMethod != nullptr) replaceThis(object, *currentMethod);
    TypedNodeCreator& creator = helper_.nodeCreator();
    auto function = helper_.createFunctionExpression(
        type,
        [&](FunctionExpression* created, std::weak_ptr<symbol_table::Scope> bodyScope) {
          std::vector<std::unique_ptr<Expression>> arguments;
          // Forwards the created function's own parameters in order, each as a new identifier in
          // the body scope.
          for (auto& parameter : created->params) {
            arguments.push_back(helper_.createParameterIdentifier(*parameter, bodyScope));
          }
          std::vector<std::unique_ptr<Statement>> body;
          body.push_back(creator.createReturnStatement(
              creator.createSymbolCall(std::move(object), method, std::move(arguments)), bodyScope));
          return creator.createBlockStatement(std::move(body), bodyScope);
        },
        scope);
    // The function takes over the type of the access, so the surrounding expression still sees the
    // type it was checked with.
    ga::setType(*function, type);
    if (parent != nullptr) creator.setParent(*parent, *function);
    // Comes last: assigning the slot destroys the expression it held, and member must not be used
    // afterwards.
    slot = std::move(function);
  }

 private:
  // Called through any chain of generic instantiations around it: obj.run() and obj.run<int>().
  static bool isCalled(const MemberExpression& member) {
    // Tracks the outermost node reached, since that is what the call would hold as its callee.
    const Node* last = &member;
    const Node* parent = member.parent;
    while (parent != nullptr && parent->nodeKind() == NodeKind::GenericInstantiation) {
      last = parent;
      parent = parent->parent;
    }
    // Being under a call is not enough: in use(obj.run) the parent is a call, but its callee is
    // use, so the result is false. For obj.run<int>() the callee is the instantiation held in
    // last, so it is true.
    return parent != nullptr && parent->nodeKind() == NodeKind::CallExpression &&
           static_cast<const CallExpression*>(parent)->callee.get() == last;
  }

  // Along the object's path only: the object of a member access, an index, a cast operand,
  // a parenthesized expression, the elements of a sequence.
  void replaceThis(std::unique_ptr<Expression>& slot, Node& method) {
    if (!slot) return;
    switch (slot->nodeKind()) {
      case NodeKind::ThisExpression:
      // Both this and super become the same reference to the method's alias.
      case NodeKind::SuperExpression: {
        // Read before the slot is overwritten, because the old node is destroyed by that
        // assignment.
        Node* parent = slot->parent;
        auto alias = helper_.createThisReference(method);
        if (parent != nullptr) helper_.nodeCreator().setParent(*parent, *alias);
        slot = std::move(alias);
        return;
      }
      case NodeKind::MemberExpression: {
        auto& inner = static_cast<MemberExpression&>(*slot);
        replaceThis(inner.object, method);
        // An index can contain this too, as in this.items[this.i]; a plain property is just a name
        // and is not visited.
        if (inner.computed) replaceThis(inner.property, method);
        return;
      }
      case NodeKind::Identifier: {
        // items written for this.items: the function made here has a `this` of its own.
        auto& identifier = static_cast<Identifier&>(*slot);
        // Names that are not references, and locals or other names that are not instance members,
        // stay as they are.
        if (!identifier.isReference || !refersToInstanceMember(identifier)) return;
        Node* parent = slot->parent;
        // Type and symbol are taken from the identifier while it still exists, so the new access
        // resolves as the bare name did.
        const KelvType type = ga::getTypeOrNone(identifier);
        auto access = helper_.nodeCreator().createSymbolReference(helper_.createThisReference(method),
                                                                  ga::getSymbol(identifier), type);
        if (parent != nullptr) helper_.nodeCreator().setParent(*parent, *access);
        slot = std::move(access);
        return;
      }
      case NodeKind::CastExpression:
        return replaceThis(static_cast<CastExpression&>(*slot).expression, method);
      case NodeKind::GroupExpression:
        return replaceThis(static_cast<GroupExpression&>(*slot).expression, method);
      case NodeKind::SequenceExpression:
        for (auto& element : static_cast<SequenceExpression&>(*slot).expressions) replaceThis(element, method);
        return;
      default:
        return;
    }
  }

  // Both are held by reference and not owned, so they must outlive the generator.
  ModifiersResolver& modifiers_;
  TransformationHelper& helper_;
};

}  // namespace

std::unique_ptr<IClosureGenerator> createClosureGenerator(StdlibSymbols&, ModifiersResolver& modifiers, ITypeUtils&,
                                                          TransformationHelper& helper) {
  return std::make_unique<ClosureGeneratorImpl>(modifiers, helper);
}

}  // namespace kelv::frontend
