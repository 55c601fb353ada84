#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "parser/ast/visitor.h"

namespace kelv::frontend {

class TransformationHelper;
class TypedNodeCreator;
class NewStmtsInserterVisitor;

// What a pass receives to queue statements around the statement being visited.
class StatementSink {
 public:
  explicit StatementSink(NewStmtsInserterVisitor& visitor) : visitor_(&visitor) {}
  void insertBefore(std::unique_ptr<parser::Statement> statement);
  void insertAfter(std::unique_ptr<parser::Statement> statement);

 private:
  NewStmtsInserterVisitor* visitor_;
};

// Base of passes that rewrite an expression and need statements before or after the
// statement holding it. It walks statement lists itself, shows each statement to the pass
// first (onStatement) and splices the queued statements around it; a lone statement (the
// body of an if or a loop without braces) becomes a block when statements must go before it.
class NewStmtsInserterVisitor : public parser::Visitor {
 public:
  enum class Queue { Before, After };

  explicit NewStmtsInserterVisitor(TransformationHelper& helper);
  ~NewStmtsInserterVisitor() override;

  // Called before each statement of every list walked; 1 asks for the statement to be
  // visited, anything else means the pass dealt with it. Queued statements are flushed either way.
  virtual int onStatement(std::unique_ptr<parser::Statement>& slot, StatementSink& sink) = 0;

  void visitStatementList(std::vector<std::unique_ptr<parser::Statement>>& list);
  void flushPending(Queue queue);
  void visitNestedStatement(std::unique_ptr<parser::Statement>& slot);

  StatementSink sink() { return StatementSink(*this); }

#define KELV_INSERTER_VISIT(Name) void visit(parser::Name& node) override;
  KELV_VISIT_ORDER(KELV_INSERTER_VISIT)
#undef KELV_INSERTER_VISIT

 protected:
  TypedNodeCreator* nodeCreator;
  TransformationHelper* helper;

 private:
  friend class StatementSink;

  std::vector<std::unique_ptr<parser::Statement>> before_;
  std::vector<std::unique_ptr<parser::Statement>> after_;
  std::size_t index_ = 0;
  std::vector<std::unique_ptr<parser::Statement>>* currentList_ = nullptr;
  parser::Node* currentOwner_ = nullptr;
};

}  // namespace kelv::frontend
