// The diagnostics table against its texts, the generated message tables, the rules that report
// and the file tests that show each diagnostic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "common/internal_error.h"
#include "compiler/diagnostics/message_tables.h"

namespace kelv::common {
namespace {

// One row of diagnostics.def. `arguments` is the declared list and `text` the message template,
// whose "@name" placeholders those arguments fill.
struct Row {
  std::string name;
  std::uint32_t code;
  diag::Kind kind;
  std::string arguments;  // as written: "(type1, type2)"
  std::string text;
};

// Expands diagnostics.def with a local KELV_DIAGNOSTIC, so each row of the definitions becomes one
// Row. The name and the parenthesised argument list are stringized and never evaluated here. The
// static table is built once and the returned reference stays valid for the whole run.
const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
#define KELV_DIAGNOSTIC(Name, code, kind, arguments, text) {#Name, code, diag::Kind::kind, #arguments, text},
#include "common/diagnostics.def"
  };
  return table;
}

// Cuts the outer parentheses and splits at the commas: "(type1, type2)" gives "type1" and "
// type2", and the leading blank of the second is then erased. An empty list "()" leaves nothing
// for getline to read, so the result is empty.
std::vector<std::string> argumentNames(const std::string& written) {
  std::vector<std::string> names;
  std::stringstream in(written.substr(1, written.size() - 2));
  std::string name;
  while (std::getline(in, name, ',')) {
    name.erase(0, name.find_first_not_of(' '));
    // The name goes through placeholderName so that it can be compared with what the texts write
    // after "@".
    names.emplace_back(diag::placeholderName(name));
  }
  return names;
}

// Collects the names after each "@", without the "@" itself. Being a set, it counts a repeated
// placeholder once: a text with `@fqn1`, `@fqn2` and `@fqn2` again gives two names.
std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> found;
  static const std::regex placeholder("@([A-Za-z0-9_]+)");
  // The iterator refers to the string and the regex and copies neither, so both must outlive the
  // loop.
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DiagnosticsTable, EachTextFillsExactlyItsArguments) {
  for (const Row& row : rows()) {
    const std::vector<std::string> names = argumentNames(row.arguments);
    // The set drops repeats, so a size smaller than the vector's reveals an argument listed twice.
    const std::set<std::string> declared(names.begin(), names.end());
    EXPECT_EQ(declared.size(), names.size()) << row.name << ": an argument listed twice";
    // Equality checks both directions: a placeholder without an argument fails, and so does an
    // argument the text never uses.
    EXPECT_EQ(placeholders(row.text), declared) << row.name;
  }
}

TEST(DiagnosticsTable, NamesAndCodesAreUniqueAndTheTablesAreMadeOfTheRows) {
  std::set<std::string> names;
  // Codes are unique within a kind, not across kinds: errors and warnings both have a code 0.
  std::map<diag::Kind, std::set<std::uint32_t>> codes;
  for (const Row& row : rows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(codes[row.kind].insert(row.code).second) << row.name << " repeats code " << row.code;
    // A row missing from its generated table makes at() throw, which also fails the test.
    switch (row.kind) {
      case diag::Kind::Error:
        EXPECT_EQ(errorMessages.at(row.code), row.text) << row.name;
        break;
      case diag::Kind::Warning:
        EXPECT_EQ(warningMessages.at(row.code), row.text) << row.name;
        break;
      case diag::Kind::Internal:
        EXPECT_EQ(internalErrorMessages().at(row.code), row.text) << row.name;
        break;
    }
  }
  // The loop has shown that each row is in its table; equal sizes now show that the tables hold no
  // entry without a row.
  EXPECT_EQ(errorMessages.size(), codes[diag::Kind::Error].size());
  EXPECT_EQ(warningMessages.size(), codes[diag::Kind::Warning].size());
  EXPECT_EQ(internalErrorMessages().size(), codes[diag::Kind::Internal].size());
  // A typed constant carries its row's code and name.
  EXPECT_EQ(diag::TypeMismatch.code, 5000u);
  EXPECT_STREQ(diag::TypeMismatch.name, "TypeMismatch");
  EXPECT_EQ(diag::UnusedInitializedExternal.code, 17u);
}

// A diagnostic excused from one of the checks below. The tests match on the name; the reason is
// for the reader.
struct Exempt {
  std::string name;
  const char* reason;
};
// Takes the typed constant instead of a string, so renaming or removing a diagnostic breaks the
// build here and cannot leave a stale name in a list.
template <diag::Kind K, typename Args>
Exempt exempt(const diag::Entry<K, Args>& entry, const char* reason) {
  return {entry.name, reason};
}

// The diagnostics no rule reports or throws, each with its reason.
const std::vector<Exempt>& unreported() {
  static const std::vector<Exempt> list = {
      exempt(diag::ModifierOnClassMethod,
             "no rule: a method's modifiers are checked by the rules of 145, 148, 211, "
             "234, 235 and 254"),
      exempt(diag::PropertyOnPrimitive,
             "no rule: a property is declared in a class or interface, never on a "
             "primitive type"),
      exempt(diag::ConversionParameterCount,
             "user-defined conversions cannot be declared: 'implicit' and "
             "'explicit' are reserved words"),
      exempt(diag::VariadicConversion, "user-defined conversions cannot be declared"),
      exempt(diag::ConversionNotStatic, "user-defined conversions cannot be declared"),
      exempt(diag::AutoBoxFailed, "no rule: the library the compiler always adds holds every wrapper class"),
      exempt(diag::FreeTextWarning, "no rule reports a free-text warning; the slot mirrors the errors' code 0"),
      exempt(diag::InvalidReturnType, "no pass reads a return type from a node that is not a function type"),
      exempt(diag::InvalidParameterTypes, "no pass reads parameter types from a node that is not a function type"),
      exempt(diag::ExpectedBitwiseOperation, "no pass asks for a bitwise operation of a node"),
      exempt(diag::NoPrimitiveWrapper, "the wrapper mapper answers every primitive type with a class"),
  };
  return list;
}

// Reported by a rule, but never shown for a user's program, each with its reason.
const std::vector<Exempt>& unshown() {
  static const std::vector<Exempt> list = {
      exempt(diag::ShadowsQualified, "the reporter drops it: a shadowing warning is never shown"),
      exempt(diag::Shadows, "the reporter drops it: a shadowing warning is never shown"),
      exempt(diag::SuperInBaseClass, "library only: every user class has a base (System.Object at least)"),
      exempt(diag::ReturnOutsideFunction, "the parser refuses a 'return' outside a function first"),
  };
  return list;
}

// Compares whole names, so `Shadows` does not match `ShadowsQualified`.
bool listed(const std::vector<Exempt>& list, const std::string& name) {
  for (const Exempt& entry : list) {
    if (entry.name == name) return true;
  }
  return false;
}

// The names every reporting library uses as diag::Name.
std::set<std::string> reportedNames() {
  std::set<std::string> names;
  // The search is textual. It also picks up names such as `Kind`, which do no harm because the set
  // is only asked about the names of rows.
  static const std::regex use("diag::([A-Za-z0-9_]+)");
  const std::filesystem::path root(KELV_SOURCE_ROOT);
  // The top-level tests folder is not among these, so the mentions in the two lists above do not
  // count as uses.
  for (const char* folder : {"common", "symbol_table", "parser", "compiler", "frontend", "backend", "sourcemap"}) {
    for (const auto& file : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = file.path().extension().string();
      if (extension != ".cpp" && extension != ".h") continue;
      // Whatever this header names after `diag::` would otherwise count as a report.
      if (file.path().filename() == "diagnostics.h") continue;
      const std::string text = read(file.path());
      for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) names.insert((*it)[1]);
    }
  }
  return names;
}

// The codes the file tests' expectations show, as "E5000" or "W0013".
std::set<std::string> shownCodes() {
  std::set<std::string> codes;
  // Matches expectation comments at the start of a line: E or W, then at least four digits, a
  // colon and a blank.
  static const std::regex shown(R"(^// .*KELV([EW])(\d{4,}): )");
  for (const auto& file :
       std::filesystem::recursive_directory_iterator(std::filesystem::path(KELV_SOURCE_ROOT) / "tests" / "files")) {
    if (file.path().extension() != ".kelv") continue;
    std::istringstream lines(read(file.path()));
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
      // Going through a number drops the leading zeros: KELVW0013 is stored as "W13", the same
      // form the test below builds from a row's code.
      if (std::regex_search(line, match, shown)) codes.insert(match[1].str() + std::to_string(std::stoul(match[2])));
    }
  }
  return codes;
}

// Each row takes one path: if listed as unreported, its name must not occur in the sources;
// otherwise it must occur, and its code must appear in a file test unless it is listed as unshown.
// The lists are checked both ways, so an entry has to go once its diagnostic is reported or shown.
TEST(DiagnosticsTable, EveryDiagnosticIsReportedAndShownUnlessListedWithItsReason) {
  const std::set<std::string> reported = reportedNames();
  const std::set<std::string> shown = shownCodes();
  for (const Row& row : rows()) {
    const bool used = reported.count(row.name) != 0;
    if (listed(unreported(), row.name)) {
      EXPECT_FALSE(used) << row.name << " is listed as unreported but a rule names it";
      continue;
    }
    EXPECT_TRUE(used) << row.name << " (" << row.code << ") is named by no rule: list it with its reason";
    // Internal errors need a use in the sources but no file test; past this point a kind that is
    // not Error is Warning.
    if (row.kind == diag::Kind::Internal) continue;
    const std::string code = (row.kind == diag::Kind::Error ? "E" : "W") + std::to_string(row.code);
    if (listed(unshown(), row.name)) {
      EXPECT_EQ(shown.count(code), 0u) << row.name << " is listed as never shown but a file test shows it";
    } else {
      EXPECT_EQ(shown.count(code), 1u) << row.name << " (" << code << ") is shown by no file test";
    }
  }
}

}  // namespace
}  // namespace kelv::common
