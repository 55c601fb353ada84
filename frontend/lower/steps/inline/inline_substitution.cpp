/*
 * Puts arguments and receiver into the body of an inlined function, and counts how often a body
 * reads given symbols. Both jobs are walks over the tree that skip type nodes. A replacing walk
 * moves each value out of the Substitution when it first needs it, so a Substitution serves one
 * walk: afterwards its used slots are null and a second walk would leave those uses as they are.
 * Counting changes nothing in the tree.
 */
#include "frontend/lower/steps/inline/inline_substitution.h"

#include <utility>

#include "frontend/lower/kit/transformation_helper.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

// In `a.b` the name b selects a member and is no use of a variable b. In `a[b]` it is an ordinary
// expression and counts as one.
bool isPropertyOfMember(const parser::Identifier& identifier) {
  const auto* member = parser::nodeAs<parser::MemberExpression>(identifier.parent);
  return member && member->property.get() == &identifier && !member->computed;
}

bool needsRetyping(const KelvType& type) {
  return type.isGenericWithoutArguments() || type.hasTypeArguments() || type.getTag() == KelvType::GenericParameter;
}

class IdReplacer : public parser::VisitorVisitChildrenByDefault {
 public:
  // replace writes through the tracked slots, so without slot tracking no node could be exchanged.
  IdReplacer(Substitution& substitution, TransformationHelper& helper) : substitution_(substitution), helper_(helper) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override {
    if (isPropertyOfMember(node)) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (symbol && substitution_.arguments.contains(symbol.get())) replace(node, symbol.get());
  }

  void visit(parser::MemberExpression& node) override {
    // A mapped `this.f` is replaced whole, before its children are visited, so `this` is not given
    // the receiver first: with f mapped to x, `this.f.g` becomes `x.g`. An unmapped member falls
    // through to its children, where `this` can still be replaced.
    if (substitution_.mapsThisMembers && !node.computed && node.object &&
        node.object->kind == NodeKind::ThisExpression) {
      const auto& symbol = global_annotation::getSymbol(node);
      if (symbol && substitution_.arguments.contains(symbol.get())) {
        replace(node, symbol.get());
        return;
      }
    }
    visitChildren(node);
  }

  void visit(parser::ThisExpression& node) override {
    // The null key stands for the receiver, in replace as well as in firstUse_.
    if (substitution_.replacesThis) replace(node, nullptr);
  }
  void visit(parser::SuperExpression& node) override {
    if (substitution_.replacesThis) replace(node, nullptr);
  }

  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    if (!substitution_.genericArguments) return;
    const KelvType& type = global_annotation::getTypeOrNone(node);
    if (type.isNone()) return;
    // Most calls return a type the receiver's arguments do not change: their type stays as it is.
    KelvType substituted = helper_.typeUtils().substituteGenericArguments(type, substitution_.genericArguments);
    if (substituted != type) global_annotation::setType(node, std::move(substituted));
  }

 private:
  // The first use takes the value itself, every later one a copy of that first use.
  void replace(parser::Expression& node, const symbol_table::Symbol* key) {
    // Only a node held by the innermost tracked slot can be exchanged, as its owner is what gets
    // overwritten.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    auto& slot = *expressionSlots.back();
    std::unique_ptr<parser::Expression> value;
    // With a mapped to `f()`, `a + a` gets the moved call on the left and a clone of it on the
    // right. The list has to be asked first, because the stored slot is null once its value is
    // placed.
    parser::Expression* first = firstUseOf(key);
    if (!first) {
      std::unique_ptr<parser::Expression>* stored = key ? substitution_.arguments.find(key) : &substitution_.receiver;
      if (!stored || !*stored) return;
      value = std::move(*stored);
    } else {
      value = parser::cloneAs(*first);
    }
    // The cast keeps the type the body expected at this place, with the generic parameters filled
    // in, when the value's own type differs from it.
    const KelvType& replacedType = global_annotation::getTypeOrNone(node);
    if (needsRetyping(replacedType)) {
      const KelvType target =
          helper_.typeUtils().substituteGenericArguments(replacedType, substitution_.genericArguments);
      if (global_annotation::getTypeOrNone(*value) != target)
        value = helper_.createUnsafeCast(std::move(value), target);
    }
    // Assigning the slot destroys node, so its parent, like its type above, is read beforehand.
    Node* parent = node.parent;
    slot = std::move(value);
    slot->parent = parent;
    // The node recorded is the one now in the tree, with its cast if it got one, so later copies
    // are made of both.
    if (!first) firstUse_.emplace_back(key, slot.get());
  }

  parser::Expression* firstUseOf(const symbol_table::Symbol* key) const {
    for (const auto& use : firstUse_) {
      if (use.first == key) return use.second;
    }
    return nullptr;
  }

  Substitution& substitution_;
  TransformationHelper& helper_;
  // Where each symbol (null: the receiver) was placed first; as few as the mapped symbols.
  std::vector<std::pair<const symbol_table::Symbol*, parser::Expression*>> firstUse_;
};

class UseCounter : public parser::VisitorVisitChildrenByDefault {
 public:
  // One counter for each symbol, at the same index. The list is held by reference and has to
  // outlive the counter.
  explicit UseCounter(const std::vector<std::shared_ptr<symbol_table::Symbol>>& symbols) : symbols_(symbols) {
    skipTypeNodes = true;
    counts.ofSymbols.assign(symbols.size(), 0);
  }
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override {
    if (isPropertyOfMember(node)) return;
    const auto& symbol = global_annotation::getSymbol(node);
    if (!symbol) return;
    // There is no early exit, so a symbol listed twice is counted at both places. For {a, b} the
    // body `a + b.a + a` gives {2, 1}, and `this.f` adds to ofThis but not to f.
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
      if (symbols_[i] == symbol) ++counts.ofSymbols[i];
    }
  }
  void visit(parser::ThisExpression&) override { ++counts.ofThis; }
  void visit(parser::SuperExpression&) override { ++counts.ofThis; }

  UseCounts counts;

 private:
  const std::vector<std::shared_ptr<symbol_table::Symbol>>& symbols_;
};

}  // namespace

void substitute(std::unique_ptr<parser::Expression>& slot, Substitution& substitution, TransformationHelper& helper) {
  IdReplacer replacer(substitution, helper);
  // Going through the slot lets the root itself be exchanged: a body that is just `x`, with x
  // mapped to 5, leaves 5 in the slot.
  replacer.visitChildExpression(slot);
}

void substituteIn(parser::Node& root, Substitution& substitution, TransformationHelper& helper) {
  IdReplacer replacer(substitution, helper);
  // The root is entered without a slot of its own, so it stays in place and only expressions below
  // it are exchanged.
  root.accept(replacer);
}

UseCounts countUses(parser::Node& root, const std::vector<std::shared_ptr<symbol_table::Symbol>>& symbols) {
  UseCounter counter(symbols);
  root.accept(counter);
  return std::move(counter.counts);
}

}  // namespace kelv::frontend
