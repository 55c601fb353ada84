/*
 * Passes child statements and catch clause parts back to the calling visitor, so its own overrides
 * and slot tracking apply.
 */
#include "parser/ast/visit_helpers.h"

namespace kelv::common {

void emptyOperation() {}

}  // namespace kelv::common

namespace kelv::parser {

void visitBlockChildren(Visitor& visitor, BlockStatement& node) { visitor.visitChildStatements(node.body); }
void visitBlockChildren(Visitor& visitor, Program& node) { visitor.visitChildStatements(node.body); }
// A fork keeps its alternatives in cases, and each of them is visited.
void visitBlockChildren(Visitor& visitor, GlrForkStatement& node) { visitor.visitChildStatements(node.cases); }

void visitCatchClause(Visitor& visitor, CatchClause& node) {
  visitor.visitChildNode(node.param.get());
  visitor.visitChildNode(node.body.get());
}

}  // namespace kelv::parser
