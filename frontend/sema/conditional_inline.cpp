/*
 * Tests a function in three steps, the parameter count, then the last statement, then the first
 * statement that is no directive, and stops with false at the first step that fails. Only the
 * kinds of the top-level statements are looked at; conditions, branches and returned values play
 * no part.
 */
#include "frontend/sema/conditional_inline.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/intrinsics.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

// A directive is an intrinsic named on its own or called: for a call the callee is examined in
// place of the whole expression. With X an intrinsic, both `X;` and `X(1);` count, while `a.X();`
// does not, as its callee is no plain identifier.
bool isDirectiveStatement(parser::Statement& statement) {
  auto* expressionStatement = parser::nodeAs<parser::ExpressionStatement>(&statement);
  if (!expressionStatement) return false;
  parser::Expression* expression = expressionStatement->expression.get();
  if (auto* call = parser::nodeAs<parser::CallExpression>(expression)) {
    expression = call->callee.get();
  }
  auto* identifier = parser::nodeAs<parser::Identifier>(expression);
  return identifier && isIntrinsicReference(*identifier);
}

}  // namespace

bool checkConditionalInline(common::ErrorReporter& diagnostics, parser::FunctionDeclaration& function) {
  const auto at = parser::nodeLocation(function);
  if (function.params.size() != 1) {
    diagnostics.report(diag::FreeText, {at},
                       arg::text("'CONDITIONAL_INLINE' function must have one and only one parameter"));
    return false;
  }
  // A declaration without a body has no statements: it ends with neither form.
  static const std::vector<std::unique_ptr<parser::Statement>> kNoStatements;
  // Both branches are lvalues, so the reference binds to an existing vector and nothing is copied;
  // a vector of unique_ptr could not be copied.
  const auto& statements = function.body ? function.body->body : kNoStatements;
  const parser::Statement* last = statements.empty() ? nullptr : statements.back().get();
  if (!last || (last->kind != NodeKind::ReturnStatement && last->kind != NodeKind::ExpressionStatement)) {
    diagnostics.report(
        diag::FreeText, {at},
        arg::text("'CONDITIONAL_INLINE' function must end by either return statement or expression statement"));
    return false;
  }
  // The first statement that is no directive decides. A directive followed by `if (c) {...}`
  // passes at the second round; a body of directives alone runs out of the loop into the error
  // below.
  for (const auto& statement : statements) {
    if (statement && isDirectiveStatement(*statement)) continue;
    if (statement && statement->kind == NodeKind::IfStatement) return true;
    break;
  }
  diagnostics.report(diag::FreeText, {at}, arg::text("'CONDITIONAL_INLINE' function must begin with if statement"));
  return false;
}

}  // namespace kelv::frontend
