/*
 * Finds the function expressions inside an expression by walking its tree with a visitor. The
 * collector sends a fresh visitor into the root, the visitor passes through the operand-carrying
 * kinds, and each function expression met is added to found. The returned pointers refer to nodes
 * of the tree, which must outlive them.
 */
#include "frontend/flow/function_expressions_collector.h"

#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Descends only through expressions; a function expression's own body is not entered.
class CollectorVisitor : public parser::VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  // Children are not visited, so functions nested in this one are not collected.
  void visit(parser::FunctionExpression& node) override { found.push_back(&node); }

// Kinds without an override go to the base visitor, so a new expression kind with operands needs
// an entry here.
#define KELV_COLLECT_THROUGH(Name) \
  void visit(parser::Name& node) override { visitChildren(node); }
  KELV_COLLECT_THROUGH(MemberExpression)
  KELV_COLLECT_THROUGH(CallExpression)
  KELV_COLLECT_THROUGH(NewExpression)
  KELV_COLLECT_THROUGH(ConditionalExpression)
  KELV_COLLECT_THROUGH(LogicalExpression)
  KELV_COLLECT_THROUGH(UpdateExpression)
  KELV_COLLECT_THROUGH(AssignmentExpression)
  KELV_COLLECT_THROUGH(BinaryExpression)
  KELV_COLLECT_THROUGH(UnaryExpression)
  KELV_COLLECT_THROUGH(SequenceExpression)
  KELV_COLLECT_THROUGH(GroupExpression)
  KELV_COLLECT_THROUGH(ObjectExpression)
  KELV_COLLECT_THROUGH(Property)
  KELV_COLLECT_THROUGH(ArrayExpression)
#undef KELV_COLLECT_THROUGH

  void visit(parser::CastExpression& node) override { visitChildExpression(node.expression); }
  // Only the base is followed; the type arguments are not walked.
  void visit(parser::GenericInstantiation& node) override {
    if (node.base) node.base->accept(*this);
  }

  std::vector<parser::FunctionExpression*> found;
};

class FunctionExpressionsCollectorImpl : public IFunctionExpressionsCollector {
 public:
  std::vector<parser::FunctionExpression*> collect(parser::Node* expression) override {
    CollectorVisitor visitor;
    if (expression) expression->accept(visitor);
    // A member of a local is not moved implicitly on return, so the explicit move avoids copying
    // the vector.
    return std::move(visitor.found);
  }
};

}  // namespace

std::unique_ptr<IFunctionExpressionsCollector> createFunctionExpressionsCollector() {
  return std::make_unique<FunctionExpressionsCollectorImpl>();
}

}  // namespace kelv::frontend
