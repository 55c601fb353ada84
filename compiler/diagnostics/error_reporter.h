#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/scope_guard.h"
#include "compiler/diagnostics/diagnostic.h"
#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct Node;
class INode;
struct Named;
}  // namespace kelv::parser

namespace kelv::common {

using MessageTable = std::unordered_map<std::uint32_t, std::string>;
// Argument name to text; ordered so that substitution never depends on hashing.
using DiagnosticArgs = std::map<std::string, std::string>;

// The one container of a compilation's diagnostics. Reporting never throws on user problems.
class ErrorReporter {
 public:
  void report(std::uint32_t kind, const MessageTable& table, std::uint32_t code,
              const std::vector<SourceLocation>& locations, const DiagnosticArgs& args);
  frontend::KelvType reportError(std::uint32_t code, const std::vector<SourceLocation>& locations,
                                 const DiagnosticArgs& args = {});
  void reportWarning(std::uint32_t code, const std::vector<SourceLocation>& locations,
                     const DiagnosticArgs& args = {});
  void reportUndeclared(const parser::Node& node, const std::string& name);
  void reportUndeclaredName(const parser::Named& node);
  void addErrorMessage(const std::string& text);
  void addSuppressedRange(std::uint32_t code, const SourceLocation& range);
  // Mutes every report until the guard ends; not a counter: an inner guard's end unmutes.
  ScopeGuard suppressDiagnostics();
  void clear();
  ErrorReporter take();

  static std::string formatMessage(std::uint32_t code, const MessageTable& table, const DiagnosticArgs& args);
  static std::string formatCode(const Diagnostic& diagnostic);
  static std::vector<SourceLocation> filterLocations(const std::vector<SourceLocation>& locations);
  // Replaces whole placeholders only ("@type" is not the start of "@types"); returns the count.
  static std::size_t replacePlaceholder(std::string& text, const std::string& placeholder, const std::string& value);

  bool hasErrors() const { return !errors.empty(); }
  bool hasWarnings() const { return !warnings.empty(); }

  std::vector<Diagnostic> errors;
  std::vector<Diagnostic> warnings;
  std::unordered_map<std::uint32_t, std::vector<SourceLocation>> suppressedRanges;
  std::unordered_set<Diagnostic, DiagnosticHash> reported;
  bool muted = false;
};

}  // namespace kelv::common
