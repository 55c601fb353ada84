#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/diagnostics.h"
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
  // Reports a diagnostic of common/diagnostics.def by name, each placeholder filled once:
  // report(diag::TypeMismatch, {at}, arg::type1(from), arg::type2(to)). An error gives the error type.
  template <diag::Kind K, typename Args, typename... Given>
  auto report(const diag::Entry<K, Args>& entry, const std::vector<SourceLocation>& locations,
              diag::ArgValue<Given>... given) {
    static_assert(K != diag::Kind::Internal, "an internal error is thrown (common::throwInternalError)");
    static_assert(diag::fills<Args, Given...>, "the arguments must fill each placeholder of the diagnostic once");
    DiagnosticArgs args{{std::string(Given::placeholder), std::move(given.value)}...};
    if constexpr (K == diag::Kind::Warning) {
      reportWarning(entry.code, locations, args);
    } else {
      return reportError(entry.code, locations, args);
    }
  }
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

 private:
  void report(std::uint32_t kind, const MessageTable& table, std::uint32_t code,
              const std::vector<SourceLocation>& locations, const DiagnosticArgs& args);
  frontend::KelvType reportError(std::uint32_t code, const std::vector<SourceLocation>& locations,
                                 const DiagnosticArgs& args);
  void reportWarning(std::uint32_t code, const std::vector<SourceLocation>& locations, const DiagnosticArgs& args);
};

}  // namespace kelv::common
