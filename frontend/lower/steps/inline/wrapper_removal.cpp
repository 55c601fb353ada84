/*
 * Walks each program once and puts the stored value in place of field reads from pure set
 * constructions; given a dictionary class, it also removes the wrapper from dictionary types,
 * constructions and member reads. The decision for dictionaries rests on the type annotated on
 * each node, tested by passes. Children are handled before an expression is replaced, so nested
 * wrappers open from the inside out. A null dictionary class switches off the dictionary part
 * alone.
 */
#include <functional>
#include <utility>

#include "frontend/dce/dce_result.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/steps/inline/call_inliner.h"
#include "frontend/lower/steps/inline/pure_set_value.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

// A field read from `new C(x)` of a pure set constructor is x. A dictionary that never meets
// System.Object is held as the raw object: its type nodes read external, `new` of it is the
// backing object, and reading its wrapped field is the value itself.
class WrapperAutoBoxInlineVisitor : public parser::VisitorVisitChildrenByDefault {
 public:
  WrapperAutoBoxInlineVisitor(TransformationHelper& helper, TypeUnifier& unifier, SymbolPtr dictionaryClass,
                              const std::function<void(Node&)>& afterFunction)
      : creator_(helper.nodeCreator()),
        unifier_(unifier),
        dictionaryClass_(std::move(dictionaryClass)),
        afterFunction_(afterFunction) {
    // currentSlot finds a node's owner through these slots; without them no expression would be
    // replaced.
    trackExpressionSlots = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ArrayType& node) override {
    // The type is exchanged before the children are visited, so the arguments of a replaced
    // dictionary type are dropped with it and not walked.
    retype(node, node.elementType);
    visitChildren(node);
  }
  void visit(parser::CallbackType& node) override {
    retype(node, node.returnType);
    for (auto& parameter : node.cbParams) retype(node, parameter);
    visitChildren(node);
  }
  void visit(parser::CastExpression& node) override {
    retype(node, node.type);
    visitChildren(node);
  }
  void visit(parser::FormalParameter& node) override {
    retype(node, node.type);
    visitChildren(node);
  }
  void visit(parser::FunctionDeclaration& node) override {
    retype(node, node.returnType);
    visitChildren(node);
    // Called after the children, so a nested function is reported before the one around it and the
    // hook sees a finished body.
    if (afterFunction_) afterFunction_(node);
  }
  void visit(parser::FunctionExpression& node) override {
    retype(node, node.returnType);
    visitChildren(node);
    if (afterFunction_) afterFunction_(node);
  }
  void visit(parser::ConstructorDeclaration& node) override {
    visitChildren(node);
    if (afterFunction_) afterFunction_(node);
  }
  void visit(parser::GenericInstantiation& node) override {
    // Each argument is tested by itself: a List of dictionaries is no dictionary, so it stays a
    // List, but its argument becomes external.
    for (auto& argument : node.genericArguments) retype(node, argument);
    visitChildren(node);
  }
  void visit(parser::GenericInstantiationType& node) override {
    for (auto& argument : node.genericArguments) retype(node, argument);
    visitChildren(node);
  }
  void visit(parser::VariableDeclaration& node) override {
    retype(node, node.type);
    visitChildren(node);
  }

  void visit(parser::NewExpression& node) override {
    // Without arguments there is no backing object to put in its place, so the construction stays.
    if (!passes(node) || node.arguments.empty()) {
      visitChildren(node);
      return;
    }
    // Only the arguments are visited, as the callee disappears with the node. The last argument is
    // the backing object; earlier ones are dropped.
    visitChildExpressions(node.arguments);
    if (auto* slot = currentSlot(node)) replace(*slot, std::move(node.arguments.back()));
  }

  void visit(parser::MemberExpression& node) override {
    // This may exchange node.object, so the object is read only afterwards. In `new C(new
    // D(x).d).c` the inner read becomes x first, then the outer `new C(x).c` becomes x too.
    visitChildren(node);
    auto* slot = currentSlot(node);
    if (!slot || !node.object) return;
    Node* object = skipTransparentWrappers(node.object.get(), 3);
    // Written, the field is the temporary object's: the argument itself must not change.
    auto* construction = parser::nodeAs<parser::NewExpression>(object);
    if (construction && !isAssignmentTarget(&node)) {
      const PureSetValue stored = pureSetValue(*construction);
      if (stored && stored.field == global_annotation::getSymbol(node)) {
        replace(*slot, std::move(*stored.argument));
        return;
      }
    }
    // An indexed access is no read of the wrapped field, and `this` or `super` is still the
    // wrapper object itself.
    if (node.computed || isKind(node.object.get(), NodeKind::ThisExpression) ||
        isKind(node.object.get(), NodeKind::SuperExpression) || !passes(*node.object)) {
      return;
    }
    // The member is not compared with a field: any `d.f` that gets here becomes `d`. This relies
    // on inlineCalls, which turns the dictionary part off when a method call on a dictionary was
    // left.
    replace(*slot, std::move(node.object));
  }

 private:
  // Only a System.Dictionary type can be apart from Object: the class is compared in place
  // first, as most nodes have some other type.
  bool passes(const Node& node) {
    // The order of the tests matters: getStructObj is read only once the tag is known to be
    // Struct, and the unifier is asked only about dictionaries. A node without a type does not
    // pass.
    const KelvType* type = global_annotation::findType(node);
    return dictionaryClass_ && type && type->getTag() == KelvType::Struct &&
           type->getStructObj().symbol.get() == dictionaryClass_.get() && unifier_.isApartFromObject(*type);
  }

  template <typename T>
  void retype(Node& owner, std::unique_ptr<T>& slot) {
    // The slot may be empty, as for a function without a declared return type.
    if (!slot || !passes(*slot)) return;
    // The new node takes over the scope of the old one, which has to be read before the slot is
    // overwritten.
    auto reference = creator_.createTypeReference(KelvType::externalType(), slot->scope);
    slot = std::move(reference);
    creator_.setParent(owner, *slot);
  }

  std::unique_ptr<parser::Expression>* currentSlot(const parser::Expression& node) {
    // Null when the node is not held by the innermost expression slot; callers then leave it in
    // place.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
    return expressionSlots.back();
  }

  // The value usually comes from inside the node being replaced. Taking it by value moves it out
  // before the assignment destroys that node; a null value leaves the tree as it was.
  static void replace(std::unique_ptr<parser::Expression>& slot, std::unique_ptr<parser::Expression> value) {
    if (!value) return;
    Node* parent = slot->parent;
    slot = std::move(value);
    slot->parent = parent;
  }

  TypedNodeCreator& creator_;
  TypeUnifier& unifier_;
  SymbolPtr dictionaryClass_;
  // Kept by reference, which is enough because the visitor does not outlive removeWrappers.
  const std::function<void(Node&)>& afterFunction_;
};

}  // namespace

bool removeWrappers(Programs& programs, StdlibSymbols& stdlib, TransformationHelper& helper, TypeUnifier& unifier,
                    bool dictionaries, const std::function<void(Node&)>& afterFunction) {
  if (!stdlib.hasStandardLibrary()) return false;
  WrapperAutoBoxInlineVisitor visitor(helper, unifier, dictionaries ? stdlib.getDictionaryClass() : nullptr,
                                      afterFunction);
  for (auto& program : programs) program->accept(visitor);
  return true;
}

}  // namespace kelv::frontend
