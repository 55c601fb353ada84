#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct ConstructorDeclaration;
}

namespace kelv::frontend {

// Error 305 when the chain of this(...) delegations from the constructor comes back to a
// constructor already on it; reported by the constructor of the chain that comes last.
bool checkRecursiveDelegation(common::ErrorReporter& diagnostics, parser::ConstructorDeclaration& constructor);

}  // namespace kelv::frontend
