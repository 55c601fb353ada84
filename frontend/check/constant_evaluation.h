#pragma once
#include <optional>

namespace kelv::parser {
struct FunctionDeclaration;
struct Expression;
}  // namespace kelv::parser

namespace kelv::frontend {

// Whether a conditional-inline function's first top-level `if` test is known to be false
// when its parameter holds the value of the call's first argument (a numeric literal).
bool isConditionalInlineApplicable(parser::FunctionDeclaration& function, parser::Expression& argument);

// The value of that test, when it is known.
std::optional<bool> evaluateFirstIfTest(parser::FunctionDeclaration& function, parser::Expression& argument);

}  // namespace kelv::frontend
