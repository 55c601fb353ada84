/*
 * Writes a compilation's diagnostics and its closing summary to a stream, coloring parts of them
 * through a ConsoleStyle. printDiagnostics first works out which input paths share a file name,
 * then prints the warnings before the errors and hands that set to each call, so a full path
 * appears only where the bare name could mean two files. The stream is flushed before the style
 * changes, so that text already buffered goes out under the old colors.
 */
#include <ostream>

#include "common/file_system.h"
#include "compiler/console_utils.h"

namespace kelv::compiler::ConsoleUtils {

// Takes two passes, because the first path with a name cannot be known as repeated until the
// second turns up. For a/x, b/x and c/y, "x" is repeated, so a/x and b/x are returned and c/y is
// not.
std::unordered_set<std::string> collectAmbiguousBaseNames(const std::set<std::string>& inputs) {
  std::unordered_set<std::string> seen, repeated, ambiguous;
  for (const auto& path : inputs) {
    const std::string name = common::fileName(path);
    if (!seen.insert(name).second) repeated.insert(name);
  }
  for (const auto& path : inputs) {
    if (repeated.count(common::fileName(path)) != 0) ambiguous.insert(path);
  }
  return ambiguous;
}

void printDiagnostic(const common::Diagnostic& diagnostic, const std::unordered_set<std::string>& ambiguous,
                     std::ostream& out, ConsoleStyle& style) {
  // Entries made by addErrorMessage are not printed here, though they sit in the errors list and
  // so count in the summary.
  if (diagnostic.kind == common::PlainText) return;
  const bool error = diagnostic.kind == common::Error;
  const std::string tag = error ? "[  ERROR  ]" : "[ WARNING ]";
  const std::string head = std::string(error ? " KELVE" : " KELVW") + common::ErrorReporter::formatCode(diagnostic) +
                           ": " + diagnostic.message;
  // Lines up further locations under the first. Both tags are 11 bytes wide, so the head "
  // KELVE0007: bad", 15 bytes, gives an indent of 26.
  const std::string indent(tag.size() + head.size(), ' ');
  out << std::flush;
  style.setForeground(error ? ConsoleStyle::Red : ConsoleStyle::Yellow);
  out << tag << std::flush;
  style.reset();
  out << head;
  for (std::size_t i = 0; i < diagnostic.locations.size(); ++i) {
    const auto& loc = diagnostic.locations[i];
    if (i > 0) out << std::endl << indent;
    const std::string path = loc.file ? *loc.file : std::string();
    out << " at line " << loc.startLine << " char " << loc.startColumn << " at " << common::fileName(path);
    if (ambiguous.count(path) != 0) out << " (" << path << ")";
  }
  out << std::endl;
}

void printDiagnostics(const common::ErrorReporter& diagnostics, std::ostream& out, ConsoleStyle& style,
                      const std::set<std::string>& inputs) {
  const auto ambiguous = collectAmbiguousBaseNames(inputs);
  for (const auto& warning : diagnostics.warnings) printDiagnostic(warning, ambiguous, out, style);
  for (const auto& error : diagnostics.errors) printDiagnostic(error, ambiguous, out, style);
}

void printSummary(std::ostream& out, const common::ErrorReporter& diagnostics, ConsoleStyle& style) {
  const std::size_t errors = diagnostics.errors.size();
  const std::size_t warnings = diagnostics.warnings.size();
  out << std::flush;
  style.setForeground(ConsoleStyle::White);
  style.setBackground(errors == 0 ? ConsoleStyle::Green : ConsoleStyle::Red);
  out << (errors == 0 ? " OK " : "  FAILED   ") << std::flush;
  style.reset();
  out << " (" << std::flush;
  style.setForeground(errors == 0 ? ConsoleStyle::Green : ConsoleStyle::Red);
  out << errors << std::flush;
  style.reset();
  out << ") errors and (" << std::flush;
  style.setForeground(warnings == 0 ? ConsoleStyle::Green : ConsoleStyle::Yellow);
  out << warnings << std::flush;
  style.reset();
  out << ") warnings" << std::endl;
}

}  // namespace kelv::compiler::ConsoleUtils
