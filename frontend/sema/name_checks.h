#pragma once
// The checks of the names declarations introduce.
#include <vector>

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
struct Identifier;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

// Error 4 against an earlier declaration of the name in the same scope of the same file;
// true when the declaration is the one its scope holds (or an overload, or a re-opened module).
bool checkRedeclaration(common::ErrorReporter& diagnostics, parser::Node& declaration, parser::Identifier* name);
// Error 6 for each parameter of this or an enclosing function spelt like the name. The walk
// that asks lists the functions, constructors and function expressions it is inside, outermost
// first (a function asking for its own name is in the list).
void checkParameterRedeclaration(common::ErrorReporter& diagnostics, parser::Identifier* name,
                                 const std::vector<parser::Node*>& enclosingFunctions);
// Error 207 for a field or nested class named like its class, warning 16 for other shadowing.
void checkNameClash(common::ErrorReporter& diagnostics, parser::Node& declaration, parser::Identifier* name);
// Error 209.
void checkMethodNamedLikeType(common::ErrorReporter& diagnostics, parser::FunctionDeclaration& function);

}  // namespace kelv::frontend
