#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct TryStatement;
}

namespace kelv::frontend {

// The catch clauses of one try statement: a clause hidden by an earlier clause for a base
// class (error 131), a catch-all before the last clause (error 140), one type caught twice
// (error 132).
void checkCatchClauses(common::ErrorReporter& diagnostics, parser::TryStatement& statement);

}  // namespace kelv::frontend
