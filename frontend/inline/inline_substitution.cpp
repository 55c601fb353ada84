/*
 * Rewrites an expression tree in place, putting a Substitution's values where the mapped symbols,
 * `this` and `super` stand. IdReplacer overwrites nodes through the tracked expression slots: the
 * first use moves the value out of the Substitution, later ones clone it from the tree. A pass
 * therefore uses up the values it places. UseCounter goes through a tree without changing it and
 * reports how often each symbol is used.
 */
#include "frontend/inline/inline_substitution.h"

#include <utility>

#include "frontend/transform/transformation_helper.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

// In `a.b` the `b` is only a member name, but in `a[b]` it is a real use.
bool isPropertyOfMember(const parser::Identifier& identifier) {
  const Node* parent = identifier.parent;
  return parent && parent->kind == NodeKind::MemberExpression &&
         static_cast<const parser::MemberExpression*>(parent)->property.get() == &identifier &&
         !static_cast<const parser::MemberExpression*>(parent)->computed;
}

bool needsRetyping(const KelvType& type) {
  return type.isGenericWithoutArguments() || type.hasTypeArguments() || type.getTag() == KelvType::GenericParameter;
}

class IdReplacer : public parser::VisitorVisitChildrenByDefault {
 public:
  IdReplacer(Substitution& substitution, TransformationHelper& helper) : substitution_(substitution), helper_(helper) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override {
    if (isPropertyOfMember(node)) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (symbol && substitution_.arguments.count(symbol.get())) replace(node, symbol.get());
  }

  void visit(parser::MemberExpression& node) override {
    // Tested before the children are visited, since otherwise `this` alone would be replaced and
    // the member kept. Here the whole access gives way to the value.
    if (substitution_.mapsThisMembers && !node.computed && node.object &&
        node.object->kind == NodeKind::ThisExpression) {
      const auto& symbol = global_annotation::getSymbol(node);
      if (symbol && substitution_.arguments.count(symbol.get())) {
        replace(node, symbol.get());
        return;
      }
    }
    visitChildren(node);
  }

  void visit(parser::ThisExpression& node) override {
    // The null key stands for the receiver and is shared with `super`, so whichever comes second
    // gets a clone.
    if (substitution_.replacesThis) replace(node, nullptr);
  }
  void visit(parser::SuperExpression& node) override {
    if (substitution_.replacesThis) replace(node, nullptr);
  }

  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    if (!substitution_.genericArguments) return;
    const KelvType& type = global_annotation::getTypeOrNone(node);
    if (!type.isNone()) {
      global_annotation::setType(node, helper_.typeUtils().substituteGenericArguments(type, substitution_.genericArguments));
    }
  }

 private:
  // The first use takes the value itself, every later one a copy of that first use.
  void replace(parser::Expression& node, const symbol_table::Symbol* key) {
    // Only a node held by the innermost slot can be swapped; any other is left alone.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    auto& slot = *expressionSlots.back();
    std::unique_ptr<parser::Expression> value;
    auto first = firstUse_.find(key);
    if (first == firstUse_.end()) {
      auto& stored = key ? substitution_.arguments[key] : substitution_.receiver;
      // Null when the value was already taken or never set; the use then stays as it is.
      if (!stored) return;
      value = std::move(stored);
    } else {
      value = parser::cloneAs(*first->second);
    }
    const KelvType& replacedType = global_annotation::getTypeOrNone(node);
    if (needsRetyping(replacedType)) {
      const KelvType target = helper_.typeUtils().substituteGenericArguments(replacedType, substitution_.genericArguments);
      // The cast is added only if the value's type differs from the generic type after
      // substitution.
      if (global_annotation::getTypeOrNone(*value) != target) value = helper_.createUnsafeCast(std::move(value), target);
    }
    // Read before the assignment below, which destroys `node`.
    Node* parent = node.parent;
    slot = std::move(value);
    slot->parent = parent;
    // Recorded after any cast was put round the value, so later clones carry that cast too.
    if (first == firstUse_.end()) firstUse_[key] = slot.get();
  }

  Substitution& substitution_;
  TransformationHelper& helper_;
  std::unordered_map<const symbol_table::Symbol*, parser::Expression*> firstUse_;
};

class UseCounter : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit UseCounter(const std::unordered_set<const symbol_table::Symbol*>& symbols) : symbols_(symbols) {
    skipTypeNodes = true;
  }
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override {
    if (isPropertyOfMember(node)) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (symbol && symbols_.count(symbol.get())) ++counts[symbol.get()];
  }
  // Counted whether or not the caller asked for them, under the null key.
  void visit(parser::ThisExpression&) override { ++counts[nullptr]; }
  void visit(parser::SuperExpression&) override { ++counts[nullptr]; }

  std::unordered_map<const symbol_table::Symbol*, std::size_t> counts;

 private:
  const std::unordered_set<const symbol_table::Symbol*>& symbols_;
};

}  // namespace

void substitute(std::unique_ptr<parser::Expression>& slot, Substitution& substitution, TransformationHelper& helper) {
  IdReplacer replacer(substitution, helper);
  replacer.visitChildExpression(slot);
}

void substituteIn(parser::Node& root, Substitution& substitution, TransformationHelper& helper) {
  // No slot holds the root here, so only nodes below it can be replaced; substitute() covers the
  // root as well.
  IdReplacer replacer(substitution, helper);
  root.accept(replacer);
}

std::unordered_map<const symbol_table::Symbol*, std::size_t> countUses(
    parser::Node& root, const std::unordered_set<const symbol_table::Symbol*>& symbols) {
  UseCounter counter(symbols);
  root.accept(counter);
  // A member of a local object is not moved implicitly; without this the map would be copied.
  return std::move(counter.counts);
}

}  // namespace kelv::frontend
