#include "frontend/lower/kit/expression_slot.h"

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

// Visits the children of the parent alone, each expression through its slot, and keeps the
// slot that holds the child.
class SlotFinder final : public parser::Visitor {
 public:
  SlotFinder(const parser::Node& parent, const parser::Node& child) : parent_(parent), child_(child) {
    trackExpressionSlots = true;
  }

#define KELV_FIND_VISIT(Name) \
  void visit(parser::Name& node) override { look(node); }
  KELV_VISIT_ORDER(KELV_FIND_VISIT)
#undef KELV_FIND_VISIT

  std::unique_ptr<parser::Expression>* found = nullptr;

 private:
  template <typename T>
  void look(T& node) {
    const parser::Node* self = &node;
    if (self == &parent_) {
      visitChildren(node);
    } else if (self == &child_ && !found && !expressionSlots.empty() && expressionSlots.back()->get() == self) {
      found = expressionSlots.back();
    }
  }

  const parser::Node& parent_;
  const parser::Node& child_;
};

}  // namespace

std::unique_ptr<parser::Expression>* findExpressionSlot(parser::Node& parent, const parser::Node& child) {
  SlotFinder finder(parent, child);
  parent.accept(finder);
  return finder.found;
}

}  // namespace kelv::frontend
