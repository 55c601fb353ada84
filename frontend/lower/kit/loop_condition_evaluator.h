#pragma once

namespace kelv::parser {
struct Node;
struct FunctionDeclaration;
struct IfStatement;
}  // namespace kelv::parser

namespace kelv::frontend {

// Whether a call of a conditionally inlined function takes its first `if` branch: true only
// when the argument is a decimal integer literal for which the test of the function's first
// `if` statement, with the first parameter bound to it, is known to hold.
class LoopConditionEvaluator {
 public:
  bool evaluatesTrueForInitialValue(parser::FunctionDeclaration& function, parser::Node* argument) const;
  // Whether that first `if` is known to do nothing for the argument: the branch its test
  // selects is missing or empty. Only then may a call be replaced by the returned value.
  bool leadingIfDoesNothing(parser::FunctionDeclaration& function, parser::Node* argument) const;
};

// The first statement of the body that is not a directive, when it is an `if`.
const parser::IfStatement* leadingIf(const parser::FunctionDeclaration& function);

}  // namespace kelv::frontend
