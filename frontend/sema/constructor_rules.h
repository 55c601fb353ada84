#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
struct CallExpression;
struct ConstructorDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

// Error 305 when the chain of this(...) delegations from the constructor comes back to a
// constructor already on it; reported by the constructor of the chain that comes last.
bool checkRecursiveDelegation(common::ErrorReporter& diagnostics, parser::ConstructorDeclaration& constructor);
// Errors 303 and 304: this(...) and super(...) only as the first statement of a constructor.
// False when reported; the call's arguments are then not checked further.
bool checkDelegationPlacement(common::ErrorReporter& diagnostics, parser::CallExpression& call, bool inConstructor);
// A this(...) or super(...) call of a constructor of the language.
bool isConstructorDelegation(const parser::CallExpression& call);
// Errors 116 and 117 for this and super in the arguments of a delegation: they run before the
// instance is set up (its fields are initialized after the call).
void checkThisBeforeDelegation(common::ErrorReporter& diagnostics, parser::Node& expression);
// Errors 115 and 120 for this and super in static code.
void checkThisInStaticContext(common::ErrorReporter& diagnostics, parser::Node& expression);

}  // namespace kelv::frontend
