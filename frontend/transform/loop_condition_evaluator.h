#pragma once

namespace kelv::parser {
struct Node;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

// Whether a call of a conditionally inlined function takes its first `if` branch: true only
// when the argument is a decimal integer literal for which the test of the function's first
// `if` statement, with the first parameter bound to it, is known to hold.
class LoopConditionEvaluator {
 public:
  bool evaluatesTrueForInitialValue(parser::FunctionDeclaration& function, parser::Node* argument) const;
};

}  // namespace kelv::frontend
