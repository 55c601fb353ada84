/*
 * Gives a fragment a new scope by walking it with a visitor that writes the scope on a node and
 * goes on to its children. The macro list decides which kinds are stamped; a kind missing from it
 * is left to the base visitor. Each update builds its own visitor, so the updater keeps no state
 * between calls and can be reused.
 */
#include "frontend/lower/kit/scope_updater.h"

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Stamps the scope on expressions, leaves, type nodes and variable declarations and descends
// into them; statements and other declarations (and so nested function bodies, whose
// parameters and blocks are not stamped) keep their scopes.
class ScopeUpdaterVisitor : public parser::VisitorAssertByDefault {
 public:
  explicit ScopeUpdaterVisitor(std::shared_ptr<symbol_table::Scope> scope) : scope_(std::move(scope)) {}

  using parser::VisitorAssertByDefault::visit;

// Each use overrides the visit overload of one node kind. The using-declaration above keeps the
// base overloads visible, which these overrides would otherwise hide.
#define KELV_STAMP_AND_DESCEND(Name)        \
  void visit(parser::Name& node) override { \
    node.scope = scope_;                    \
    visitChildren(node);                    \
  }
  // A new expression or type node kind must be added here to be stamped. FunctionExpression is
  // listed and FunctionDeclaration is not, which is where stamping stops at a nested function.
  KELV_STAMP_AND_DESCEND(MemberExpression)
  KELV_STAMP_AND_DESCEND(CallExpression)
  KELV_STAMP_AND_DESCEND(NewExpression)
  KELV_STAMP_AND_DESCEND(ConditionalExpression)
  KELV_STAMP_AND_DESCEND(LogicalExpression)
  KELV_STAMP_AND_DESCEND(UpdateExpression)
  KELV_STAMP_AND_DESCEND(AssignmentExpression)
  KELV_STAMP_AND_DESCEND(BinaryExpression)
  KELV_STAMP_AND_DESCEND(UnaryExpression)
  KELV_STAMP_AND_DESCEND(SequenceExpression)
  KELV_STAMP_AND_DESCEND(GroupExpression)
  KELV_STAMP_AND_DESCEND(FunctionExpression)
  KELV_STAMP_AND_DESCEND(ObjectExpression)
  KELV_STAMP_AND_DESCEND(Property)
  KELV_STAMP_AND_DESCEND(ArrayExpression)
  KELV_STAMP_AND_DESCEND(CastExpression)
  KELV_STAMP_AND_DESCEND(BooleanLiteral)
  KELV_STAMP_AND_DESCEND(NumericLiteral)
  KELV_STAMP_AND_DESCEND(CharLiteral)
  KELV_STAMP_AND_DESCEND(StringLiteral)
  KELV_STAMP_AND_DESCEND(RegExpLiteral)
  KELV_STAMP_AND_DESCEND(UndefinedLiteral)
  KELV_STAMP_AND_DESCEND(NullLiteral)
  KELV_STAMP_AND_DESCEND(SuperExpression)
  KELV_STAMP_AND_DESCEND(ThisExpression)
  KELV_STAMP_AND_DESCEND(Identifier)
  KELV_STAMP_AND_DESCEND(IdentifierType)
  KELV_STAMP_AND_DESCEND(ArrayType)
  KELV_STAMP_AND_DESCEND(CallbackType)
  KELV_STAMP_AND_DESCEND(GenericInstantiationType)
  KELV_STAMP_AND_DESCEND(MemberedType)
  KELV_STAMP_AND_DESCEND(VariableStatement)
  KELV_STAMP_AND_DESCEND(VariableDeclaration)
  KELV_STAMP_AND_DESCEND(VariableDeclarator)
  KELV_STAMP_AND_DESCEND(StatementModifier)
  KELV_STAMP_AND_DESCEND(ExpressionModifier)
  KELV_STAMP_AND_DESCEND(ParameterModifier)
#undef KELV_STAMP_AND_DESCEND

 private:
  // The stamped nodes are given this same scope object, not a copy of it. A null scope is not
  // filtered out and would replace the one a node had.
  std::shared_ptr<symbol_table::Scope> scope_;
};

class ScopeUpdaterImpl : public IScopeUpdater {
 public:
  void update(parser::Node& node, std::shared_ptr<symbol_table::Scope> scope) override {
    ScopeUpdaterVisitor visitor(std::move(scope));
    node.accept(visitor);
  }
};

}  // namespace

std::unique_ptr<IScopeUpdater> createScopeUpdater() { return std::make_unique<ScopeUpdaterImpl>(); }

}  // namespace kelv::frontend
