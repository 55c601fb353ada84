/*
 * Checks the order of a program's top-level statements and, in a module file, which statements may
 * stand there at all. checkProgramStatementOrder walks the body twice through checkLeadingKind,
 * with the two kinds swapped, and then once more if the program is a module file.
 */
#include "frontend/sema/program_order.h"

#include <functional>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/file_types.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

// Statements of the two kinds may come in any order among themselves; `early` is reported
// once any other statement came before it.
void checkLeadingKind(parser::Program& program, NodeKind early, NodeKind partner,
                      const std::function<void(const common::SourceLocation&)>& report) {
  bool otherSeen = false;
  for (auto& statement : program.body) {
    if (!statement || statement->kind == NodeKind::EmptyStatement) continue;
    if (statement->kind == early || statement->kind == partner) {
      // For import, external, function, import the second import is reported; a misplaced partner
      // is left to the call with the kinds swapped.
      if (otherSeen && statement->kind == early) report(parser::nodeLocation(*statement));
      continue;
    }
    otherSeen = true;
  }
}

}  // namespace

void checkProgramStatementOrder(common::ErrorReporter& diagnostics, const IFileTypes& fileTypes,
                                parser::Program& program) {
  checkLeadingKind(program, NodeKind::ImportStatement, NodeKind::ExternalStatement,
                   [&](const common::SourceLocation& at) { diagnostics.report(diag::ImportOrder, {at}); });
  checkLeadingKind(program, NodeKind::ExternalStatement, NodeKind::ImportStatement,
                   [&](const common::SourceLocation& at) { diagnostics.report(diag::ExternalOrder, {at}); });
  if (fileTypes.getFileType(program) != FileType::Module) return;
  std::vector<common::SourceLocation> strays;
  for (auto& statement : program.body) {
    if (statement && !isModuleBodyStatement(statement.get())) strays.push_back(parser::nodeLocation(*statement));
  }
  if (strays.empty()) return;
  const std::string path = strays.front().file ? *strays.front().file : "";
  // One report carries all stray statements, and its path comes from the first of them, or is
  // empty when that location has no file.
  diagnostics.report(diag::InvalidModuleFile, strays, arg::path(path));
}

}  // namespace kelv::frontend
