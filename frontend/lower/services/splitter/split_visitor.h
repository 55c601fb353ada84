#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class ModifiersResolver;
class MarkedDeclarations;
class TransformationHelper;
class TypedNodeCreator;

// One walk of the expression splitter. Inside an expression being split every operand that
// JavaScript evaluates before a later one moves into a temporary declared before the
// statement; branches of ?:, &&, || and ?? that need statements become `if` statements.
class SplitVisitor : public parser::VisitorVisitChildrenByDefault {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using StatementList = std::vector<StatementPtr>;

  static constexpr std::uint64_t kSplitAll = 1;

  SplitVisitor(TransformationHelper& helper, ModifiersResolver& modifiers, std::uint64_t flags);

  // Without the split-all flag only marked expressions are split: a declaration holding no
  // mark is then skipped whole.
  void onlyWithin(const MarkedDeclarations& marks) { marks_ = &marks; }
  // Where a value is wrapped in a function of its own, its holders are recorded there.
  void recordWrapsIn(MarkedDeclarations& wraps) { wraps_ = &wraps; }

  // Visits a statement standing directly in a statement list and places what it needs
  // before it.
  void splitStatementInList(parser::Statement& statement);

  using VisitorVisitChildrenByDefault::visit;

  // Statement lists
  void visit(parser::Program& node) override;
  void visit(parser::BlockStatement& node) override;
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::ModuleDeclaration& node) override;
  void visit(parser::SwitchCase& node) override;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::ConstructorDeclaration& node) override;

  // Statements
  void visit(parser::ExpressionStatement& node) override;
  void visit(parser::VariableDeclarator& node) override;
  void visit(parser::ExternalDeclarator& node) override;
  void visit(parser::ReturnStatement& node) override;
  void visit(parser::IfStatement& node) override;
  void visit(parser::WhileStatement& node) override;
  void visit(parser::DoWhileStatement& node) override;
  void visit(parser::ForStatement& node) override;
  void visit(parser::ForInStatement& node) override;
  void visit(parser::ForEachStatement& node) override;
  void visit(parser::ForHeaderStatement& node) override;
  void visit(parser::WithStatement& node) override;
  void visit(parser::SwitchStatement& node) override;
  void visit(parser::LabeledStatement& node) override;

  // Expressions
  void visit(parser::SequenceExpression& node) override;
  void visit(parser::ArrayExpression& node) override;
  void visit(parser::AssignmentExpression& node) override;
  void visit(parser::BinaryExpression& node) override;
  void visit(parser::CallExpression& node) override;
  void visit(parser::NewExpression& node) override;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::CastExpression& node) override;
  void visit(parser::UnaryExpression& node) override;
  void visit(parser::GroupExpression& node) override;
  void visit(parser::UpdateExpression& node) override;
  void visit(parser::ObjectExpression& node) override;
  void visit(parser::Property& node) override;
  void visit(parser::ConditionalExpression& node) override;
  void visit(parser::LogicalExpression& node) override;
  void visit(parser::FunctionExpression& node) override;

 private:
  class Mode;

  void visitStatementList(StatementList& list);
  void visitSubStatement(StatementPtr& slot);
  void splitStatementExpression(ExpressionPtr& slot, parser::Node& owner);
  void splitLoopTarget(parser::Statement& loop, StatementPtr& target, StatementPtr& body);
  void visitForEachLike(parser::Statement& loop, parser::ForEach& parts);
  void flushPending();

  void visitExpression(ExpressionPtr& slot);
  void visitAndHoist(ExpressionPtr& slot);
  void hoist(ExpressionPtr& slot);
  // The statements that visiting the parts needs, as a block kept apart from what is pending;
  // null when they need none.
  template <typename Visit>
  std::unique_ptr<parser::BlockStatement> branchOf(Visit visitParts, const symbol_table::ScopeHandle& scope);
  // The branch's statements as a block, or null when it needs none.
  std::unique_ptr<parser::BlockStatement> wrapBranch(ExpressionPtr& slot);
  // if (test) block, test being a copy of the expression, negated or compared with null.
  StatementPtr branchStatement(const parser::Expression& test, std::unique_ptr<parser::BlockStatement> block,
                               std::uint32_t testKind);
  std::unique_ptr<parser::BlockStatement> blockOf(StatementPtr statement, const parser::Node& owner);
  void queueBranch(const parser::Expression& test, std::unique_ptr<parser::BlockStatement> block,
                   std::uint32_t testKind);
  void wrapInFunction(ExpressionPtr& slot, const KelvType& resultType);
  bool isSelected(const parser::Expression& expression) const;
  void wrapDelegationArguments(parser::ExpressionStatement& statement);
  bool readsTargetFirst(const parser::AssignmentExpression& node) const;
  bool readsElementFirst(const parser::AssignmentExpression& node) const;
  void readTargetBeforeValue(parser::AssignmentExpression& node);
  // A parameter that its function writes: its reads are saved like a local's.
  bool isWrittenParameter(const symbol_table::Symbol& symbol);
  // False for a declaration that holds no mark of the marks given (never in split-all mode).
  bool mayHoldMarks(const parser::Node& node) const;

  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  ModifiersResolver& modifiers_;
  std::uint64_t flags_;
  bool splitting_ = false;
  StatementList pending_;
  std::size_t position_ = 0;
  StatementList* currentList_ = nullptr;
  const MarkedDeclarations* marks_ = nullptr;
  MarkedDeclarations* wraps_ = nullptr;
  // The parameters each function writes, for the functions asked about (only looked up).
  std::unordered_map<const parser::Node*, std::vector<const symbol_table::Symbol*>> writtenParameters_;
};

}  // namespace kelv::frontend
