/*
 * Works out what the first `if` of a function does for a given argument. Both queries narrow the
 * argument node to an expression and rest on evaluateFirstIfTest; when that gives no value they
 * answer false, so true stands for a proven outcome.
 */
#include "frontend/lower/kit/loop_condition_evaluator.h"

#include "frontend/check/constant_evaluation.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

bool LoopConditionEvaluator::evaluatesTrueForInitialValue(parser::FunctionDeclaration& function,
                                                          parser::Node* argument) const {
  auto* expression = dynamic_cast<parser::Expression*>(argument);
  if (!expression) return false;
  const std::optional<bool> test = evaluateFirstIfTest(function, *expression);
  return test && *test;
}

namespace {

// A missing branch, `;` and `{}` count as empty, but a block holding even one `;` does not.
bool isEmptyBranch(const parser::Statement* branch) {
  if (branch == nullptr || branch->nodeKind() == parser::NodeKind::EmptyStatement) return true;
  const auto* block = parser::nodeAs<parser::BlockStatement>(branch);
  return block && block->body.empty();
}

}  // namespace

const parser::IfStatement* leadingIf(const parser::FunctionDeclaration& function) {
  if (!function.body) return nullptr;
  for (const auto& statement : function.body->body) {
    // Null entries and directives are passed over; the first other statement decides, so an `if`
    // further down is not found.
    if (!statement || annotation::isDirectiveNode(*statement)) continue;
    if (statement->nodeKind() != parser::NodeKind::IfStatement) return nullptr;
    return static_cast<const parser::IfStatement*>(statement.get());
  }
  return nullptr;
}

bool LoopConditionEvaluator::leadingIfDoesNothing(parser::FunctionDeclaration& function, parser::Node* argument) const {
  auto* expression = dynamic_cast<parser::Expression*>(argument);
  const parser::IfStatement* first = leadingIf(function);
  if (!expression || !first) return false;
  const std::optional<bool> test = evaluateFirstIfTest(function, *expression);
  if (!test) return false;
  // A test known to be false without an `else` selects a null alternate, which counts as empty and
  // gives true.
  return isEmptyBranch(*test ? first->consequent.get() : first->alternate.get());
}

}  // namespace kelv::frontend
