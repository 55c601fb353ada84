/*
 * Reduces the evaluation of a function's first `if` test to yes or no.
 */
#include "frontend/transform/loop_condition_evaluator.h"

#include "frontend/check/constant_evaluation.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

bool LoopConditionEvaluator::evaluatesTrueForInitialValue(parser::FunctionDeclaration& function,
                                                          parser::Node* argument) const {
  // Gives null both for a null argument and for a node that is no expression.
  auto* expression = dynamic_cast<parser::Expression*>(argument);
  if (!expression) return false;
  const std::optional<bool> test = evaluateFirstIfTest(function, *expression);
  // An unknown result counts as false.
  return test && *test;
}

}  // namespace kelv::frontend
