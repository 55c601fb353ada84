#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct FunctionDeclaration;
}

namespace kelv::frontend {

// The shape the inliner expects of a CONDITIONAL_INLINE function: one parameter, a body that
// begins with an if statement (after directives) and ends with a return or an expression
// statement. One free-text error at the function for the first violation.
bool checkConditionalInline(common::ErrorReporter& diagnostics, parser::FunctionDeclaration& function);

}  // namespace kelv::frontend
