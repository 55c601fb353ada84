/*
 * Lets a pass queue statements through a sink that writes into the visitor's own before and after
 * queues, and gives every node kind a visit that just descends.
 */
#include "frontend/transform/new_stmts_inserter.h"

namespace kelv::frontend {

// Takes ownership; statements queued by several calls keep the order of the calls.
void StatementSink::insertBefore(std::unique_ptr<parser::Statement> statement) {
  visitor_->before_.push_back(std::move(statement));
}

void StatementSink::insertAfter(std::unique_ptr<parser::Statement> statement) {
  visitor_->after_.push_back(std::move(statement));
}

NewStmtsInserterVisitor::NewStmtsInserterVisitor(TransformationHelper& helper)
    : nodeCreator(nullptr), helper(&helper) {}

NewStmtsInserterVisitor::~NewStmtsInserterVisitor() = default;

void NewStmtsInserterVisitor::visitStatementList(std::vector<std::unique_ptr<parser::Statement>>&) {}
void NewStmtsInserterVisitor::flushPending(Queue) {}
void NewStmtsInserterVisitor::visitNestedStatement(std::unique_ptr<parser::Statement>& slot) {
  visitChildStatement(slot);
}

#define KELV_INSERTER_DEFAULT_VISIT(Name) \
  void NewStmtsInserterVisitor::visit(parser::Name& node) { visitChildren(node); }
// Expands to one definition per node kind, matching the declarations the header makes from the
// same list.
KELV_VISIT_ORDER(KELV_INSERTER_DEFAULT_VISIT)
#undef KELV_INSERTER_DEFAULT_VISIT

}  // namespace kelv::frontend
