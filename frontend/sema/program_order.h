#pragma once
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Program;
}

namespace kelv::frontend {

class IFileTypes;

// Imports and externals before other top-level statements (errors 124 and 3); a module file
// holds only module-level statements (error 106).
void checkProgramStatementOrder(common::ErrorReporter& diagnostics, const IFileTypes& fileTypes,
                                parser::Program& program);

}  // namespace kelv::frontend
