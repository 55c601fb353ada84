#pragma once
// The nullable lowering pass, shared by its two source files (expressions, statements).
#include <functional>
#include <memory>
#include <vector>

#include "frontend/lower/kit/new_stmts_inserter.h"
#include "frontend/lower/steps/nullable/nullable_transformer.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

class TypedNodeCreator;

class NullableTransformerImpl : public INullableTransformer, private NewStmtsInserterVisitor {
 public:
  using ExpressionPtr = std::unique_ptr<parser::Expression>;
  using StatementPtr = std::unique_ptr<parser::Statement>;
  using StatementList = std::vector<StatementPtr>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  NullableTransformerImpl(StdlibSymbols& stdlib, TransformationHelper& helper, ModifiersResolver& modifiers,
                          TransformUtils& utils, IAstSplitter& splitter);

  void transform(Programs& programs) override;
  void transform(Programs& programs, const MarkedDeclarations& holders) override;

 private:
  using NewStmtsInserterVisitor::visit;
  // Declarations holding no operation of the given record are skipped.
  void visit(parser::Program& node) override;
  void visit(parser::ModuleDeclaration& node) override;
  void visit(parser::ClassDeclaration& node) override;
  void visit(parser::FunctionDeclaration& node) override;
  void visit(parser::ConstructorDeclaration& node) override;
  bool mayHoldOperations(const parser::Node& node) const;
  void visit(parser::MemberExpression& node) override;
  void visit(parser::CallExpression& node) override;
  void visit(parser::BinaryExpression& node) override;
  void visit(parser::AssignmentExpression& node) override;

  // Types and parameters hold no optional operation.
  KELV_TYPE_NODE_VISITS(KELV_SKIP_VISIT)
  void visit(parser::FormalParameter&) override {}
  void visit(parser::GenericParameter&) override {}

  int onStatement(StatementPtr& slot, StatementSink& sink) override;
  int onExpressionStatement(StatementPtr& slot, StatementSink& sink, bool inList);
  void visit(parser::ExpressionStatement& node) override;
  static bool standsInList(const parser::Statement& statement);
  int onVariableStatement(StatementPtr& slot, StatementSink& sink);
  void rewriteMemberTarget(StatementPtr& slot, parser::MemberExpression& member, parser::Expression& operation,
                           bool plain);
  void rewriteOptionalTarget(StatementPtr& slot, ExpressionPtr& target, StatementSink& sink, bool inList);

  // The slot holding the node being visited, when it was reached through one.
  ExpressionPtr* slotOf(parser::Expression& node);
  // null, undefined or a copy of the expression: what an absent value of its type is.
  ExpressionPtr emptyValueOf(const parser::Expression& expression);
  // o != null ? <slot's expression> : <empty value of o>; the object is tested on a copy
  // taken before it loses its optional type.
  void guardByObject(ExpressionPtr& slot, parser::MemberExpression& member);
  void guardArrayWrite(ExpressionPtr& slot, parser::AssignmentExpression& assignment);
  ExpressionPtr heldOnce(ExpressionPtr& expression);
  ExpressionPtr intoTemporary(ExpressionPtr& expression);
  ExpressionPtr sequenceOf(ExpressionPtr first, ExpressionPtr second);
  ExpressionPtr outOfBoundsFailure(const KelvType& type, const std::weak_ptr<symbol_table::Scope>& scope);
  SymbolPtr outOfBoundsConstructor();
  // y = value;
  StatementPtr assignTo(const parser::VariableDeclarator& variable, ExpressionPtr value);
  // x != null ? x : v for x ?= v.
  void lowerDefaultAssignment(parser::AssignmentExpression& assignment);

  StdlibSymbols& stdlib_;
  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  ModifiersResolver& modifiers_;
  TransformUtils& utils_;
  IAstSplitter& splitter_;
  // The function that throws for a write outside an array, made on first use and inserted
  // once the walk is over.
  SymbolPtr outOfBounds_;
  std::vector<std::function<void()>> commits_;
  // The statements queued after variable statements in the current program: split afterwards.
  std::vector<parser::Statement*> queuedAfterVariables_;
  const MarkedDeclarations* holders_ = nullptr;
};

// A deep copy of an expression, with its annotations.
std::unique_ptr<parser::Expression> cloneExpression(const parser::Expression& expression);
bool hasOptionalType(const parser::Node& node);
// An optional type becomes its inner type.
void retype(parser::Node& node);

}  // namespace kelv::frontend
