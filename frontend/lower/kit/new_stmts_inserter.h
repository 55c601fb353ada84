#pragma once
#include <cstddef>
#include <functional>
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
class NewStmtsInserterVisitor : public parser::VisitorVisitChildrenByDefault {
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

  // Every other kind visits its children in the default order.
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::Program& node) override;
  void visit(parser::BlockStatement& node) override;
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::ModuleDeclaration& node) override;
  void visit(parser::SwitchCase& node) override;
  void visit(parser::IfStatement& node) override;
  void visit(parser::ForInStatement& node) override;
  void visit(parser::ForEachStatement& node) override;
  void visit(parser::ForStatement& node) override;
  void visit(parser::WhileStatement& node) override;
  void visit(parser::WithStatement& node) override;
  void visit(parser::DoWhileStatement& node) override;
  void visit(parser::LabeledStatement& node) override;

 protected:
  TypedNodeCreator* nodeCreator;
  TransformationHelper* helper;

 private:
  friend class StatementSink;

  void walkList(parser::Node* owner, std::vector<std::unique_ptr<parser::Statement>>& list);
  void visitForEach(parser::Node& node, parser::ForEach& loop);
  bool standsInCurrentList(parser::Node& node) const;
  void visitBelowHeader(parser::Node& node, const std::function<void()>& visitBody);

  std::vector<std::unique_ptr<parser::Statement>> before_;
  std::vector<std::unique_ptr<parser::Statement>> after_;
  std::size_t index_ = 0;
  std::vector<std::unique_ptr<parser::Statement>>* currentList_ = nullptr;
  parser::Node* currentOwner_ = nullptr;
};

}  // namespace kelv::frontend
