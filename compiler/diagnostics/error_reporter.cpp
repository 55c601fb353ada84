/*
 * Turns a code, its arguments and its locations into a stored diagnostic, or drops it. Errors and
 * warnings meet in the private report, which filters the locations, applies muting and suppressed
 * ranges, fills in the message and discards exact repeats before appending to one of the two
 * lists. The set of reported diagnostics mirrors what went through that path, so both must be
 * emptied together. Suppression works only on reports made after the range was added.
 */
#include "compiler/diagnostics/error_reporter.h"

#include <cctype>

#include "common/string_utils.h"
#include "compiler/diagnostics/message_tables.h"

namespace kelv::common {

namespace {

// Warnings 15 and 16 (shadowing) are reported by several passes but never shown.
bool isAlwaysDroppedWarning(std::uint32_t code) {
  return code == diag::ShadowsQualified.code || code == diag::Shadows.code;
}

// Files are compared by pointer, so both locations must share one file object; equal path text in
// two objects does not match.
bool insideRange(const SourceLocation& range, const SourceLocation& loc) {
  if (range.file.get() != loc.file.get()) return false;
  if (!SourceLocation::isPositionNotAfter(range, loc)) return false;
  // The end of the location must not lie after the end of the range.
  return loc.endLine < range.endLine || (loc.endLine == range.endLine && loc.endColumn <= range.endColumn);
}

}  // namespace

void ErrorReporter::report(std::uint32_t kind, const MessageTable& table, std::uint32_t code,
                           const std::vector<SourceLocation>& locations, const DiagnosticArgs& args) {
  std::vector<SourceLocation> filtered = filterLocations(locations);
  DiagnosticArgs mapped = args;
  for (auto& [name, value] : mapped) {
    if (value == "<MIXED_ARRAY>") value = "external";
  }
  // Returning before the set is touched means a muted report is not remembered, so the same
  // diagnostic can still be recorded later.
  if (muted) return;
  if (kind == Warning) {
    if (isAlwaysDroppedWarning(code)) return;
    auto ranges = suppressedRanges.find(code);
    // The first location that survives the filter decides alone; a warning left with no location
    // cannot be suppressed by range.
    if (!filtered.empty() && ranges != suppressedRanges.end()) {
      for (const auto& range : ranges->second) {
        if (insideRange(range, filtered.front())) return;
      }
    }
  }
  Diagnostic diagnostic{kind, code, formatMessage(code, table, mapped), std::move(filtered)};
  if (reported.count(diagnostic) != 0) return;
  // The set takes a copy first, since the next statement moves the diagnostic into its list.
  reported.insert(diagnostic);
  (kind == Error ? errors : warnings).push_back(std::move(diagnostic));
}

frontend::KelvType ErrorReporter::reportError(std::uint32_t code, const std::vector<SourceLocation>& locations,
                                              const DiagnosticArgs& args) {
  report(Error, errorMessages, code, locations, args);
  // Gives the caller a type to carry on with after the error.
  return frontend::KelvType::errorType();
}

void ErrorReporter::reportWarning(std::uint32_t code, const std::vector<SourceLocation>& locations,
                                  const DiagnosticArgs& args) {
  report(Warning, warningMessages, code, locations, args);
}

// Bypasses muting and the check for repeats, yet makes hasErrors true.
void ErrorReporter::addErrorMessage(const std::string& text) { errors.push_back({PlainText, 0, text, {}}); }

void ErrorReporter::addSuppressedRange(std::uint32_t code, const SourceLocation& range) {
  suppressedRanges[code].push_back(range);
}

ScopeGuard ErrorReporter::suppressDiagnostics() {
  muted = true;
  // The guard holds a pointer to this reporter, which must therefore outlive it.
  return ScopeGuard([this] { muted = false; });
}

// Suppressed ranges and the muted state survive, unlike in take.
void ErrorReporter::clear() {
  errors.clear();
  warnings.clear();
  reported.clear();
}

ErrorReporter ErrorReporter::take() {
  ErrorReporter taken = std::move(*this);
  // Moved-from containers have unspecified contents, so each is emptied to make this reporter
  // usable again.
  errors.clear();
  warnings.clear();
  reported.clear();
  suppressedRanges.clear();
  muted = false;
  return taken;
}

std::size_t ErrorReporter::replacePlaceholder(std::string& text, const std::string& placeholder,
                                              const std::string& value) {
  // An empty placeholder would be found at every position.
  if (placeholder.empty()) return 0;
  std::size_t count = 0;
  std::size_t p = 0;
  while ((p = text.find(placeholder, p)) != std::string::npos) {
    const std::size_t after = p + placeholder.size();
    // A letter or digit after the match means a longer name, so the search goes on behind it.
    if (after < text.size() && isAsciiAlphanumeric(static_cast<signed char>(text[after]))) {
      p = after;
      continue;
    }
    text.replace(p, placeholder.size(), value);
    // A value that opens the message is capitalized: "@a and @a" with "x" becomes "X and x".
    if (p == 0 && !text.empty()) {
      const unsigned char first = static_cast<unsigned char>(text[0]);
      // Only ASCII letters change; a lead byte of a multi-byte character stays intact.
      if (first < 128) text[0] = static_cast<char>(std::toupper(first));
    }
    // Steps over the inserted text, so a value that contains its own placeholder cannot loop
    // forever.
    p += value.size();
    ++count;
  }
  return count;
}

std::string ErrorReporter::formatMessage(std::uint32_t code, const MessageTable& table, const DiagnosticArgs& args) {
  std::string result = table.at(code);
  for (const auto& [name, value] : args) replacePlaceholder(result, "@" + name, value);
  return result;
}

std::string ErrorReporter::formatCode(const Diagnostic& diagnostic) {
  std::string digits = std::to_string(diagnostic.code);
  // Pads to at least four digits: 7 becomes "0007", while 12345 stays whole.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

std::vector<SourceLocation> ErrorReporter::filterLocations(const std::vector<SourceLocation>& locations) {
  std::vector<SourceLocation> kept;
  bool keepLibrary = false;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const SourceLocation& loc = locations[i];
    if (SourceLocation::hasUnknownColumn(loc) || !loc.file) continue;
    // Library locations are kept only when the very first location is a usable library one: user,
    // library keeps just the user's, but library, user, library keeps all three.
    if (loc.library && i == 0) keepLibrary = true;
    if (!loc.library || keepLibrary) kept.push_back(loc);
  }
  return kept;
}

}  // namespace kelv::common
