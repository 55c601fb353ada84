#include "frontend/lower/kit/expression_slot.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

// For every node, the slot through which a slot-tracking walk reached it (null where it was
// reached some other way), with its parent: what the finder must answer.
class TrackedSlots final : public parser::VisitorVisitChildrenByDefault {
 public:
  TrackedSlots() { trackExpressionSlots = true; }
  using VisitorVisitChildrenByDefault::visit;
#define KELV_RECORD_VISIT(Name)             \
  void visit(parser::Name& node) override { \
    record(node);                           \
    visitChildren(node);                    \
  }
  KELV_VISIT_ORDER(KELV_RECORD_VISIT)
#undef KELV_RECORD_VISIT

  std::vector<std::pair<parser::Node*, std::unique_ptr<parser::Expression>*>> reached;

 private:
  void record(parser::Node& node) {
    std::unique_ptr<parser::Expression>* slot = nullptr;
    if (!expressionSlots.empty() && expressionSlots.back()->get() == &node) slot = expressionSlots.back();
    reached.emplace_back(&node, slot);
  }
};

TEST(ExpressionSlot, FindsTheSlotATrackingWalkReachesEachNodeThrough) {
  // Expressions under statements, declarations, lists, assignments (right before left),
  // conditionals, member and call chains, literals and functions; names and types too.
  auto run = typedRun(
      "class Box<T> {\n"
      "  T v;\n"
      "  int[] counts = [1, 2];\n"
      "  Box(T v) { this.v = v; }\n"
      "  bool same(Box<T> o, int n) {\n"
      "    int k = n > 0 ? n * 2 : -n;\n"
      "    k += n;\n"
      "    if (o instanceof Box<T> && k != 3) return true;\n"
      "    while (k < 10) { k = k + 1; }\n"
      "    for (int i = 0; i < k; i++) { k = same(o, i) ? k : i; }\n"
      "    return this.v == o.v || (k == n);\n"
      "  }\n"
      "}\n"
      "Box<int> b = new Box<int>(1);\n"
      "bool r = b.same(new Box<int>(2), 4);\n");
  ASSERT_TRUE(run);
  TrackedSlots walk;
  run->main().accept(walk);

  bool anySlot = false;
  for (const auto& [node, slot] : walk.reached) {
    if (!node->parent) continue;
    EXPECT_EQ(findExpressionSlot(*node->parent, *node), slot) << text(node);
    anySlot = anySlot || slot != nullptr;
  }
  // The comparison above is not vacuous: the sample reaches expressions through slots.
  EXPECT_TRUE(anySlot);
}

TEST(ExpressionSlot, NoSlotForWhatIsNoDirectChild) {
  auto run = typedRun("int f(int a) { return a + 1; }\n");
  ASSERT_TRUE(run);
  auto* function = declarationNamed(run->main(), "f");
  ASSERT_NE(function, nullptr);
  auto sums = ofKind(*function, parser::NodeKind::BinaryExpression);
  ASSERT_EQ(sums.size(), 1u);
  auto& sum = static_cast<parser::BinaryExpression&>(*sums.front());
  // The operand's grandparent, the function, and the operand itself hold no slot of it.
  EXPECT_EQ(findExpressionSlot(*sum.parent, *sum.left), nullptr);
  EXPECT_EQ(findExpressionSlot(*function, sum), nullptr);
  EXPECT_EQ(findExpressionSlot(*sum.left, *sum.left), nullptr);
  EXPECT_EQ(findExpressionSlot(sum, *sum.right), &sum.right);
}

}  // namespace
}  // namespace kelv::frontend::testing
