/*
 * Sends diagnostics through an ErrorReporter and checks what reaches its `errors` and `warnings`.
 * The fixture tests cover the filters a report passes (duplicates, shadowing, suppressed ranges,
 * muting, library locations) and what clear() and take() leave behind. Each of them gets a fresh
 * reporter, so nothing carries over between tests. The remaining tests call the static formatting
 * functions directly and pin parts of the message tables.
 */
#include "compiler/diagnostics/error_reporter.h"

#include <gtest/gtest.h>

#include "compiler/diagnostics/message_tables.h"

namespace kelv::common {
namespace {

class ErrorReporterTest : public ::testing::Test {
 protected:
  // A range of three columns on one line: at(1, 0) runs from 1:0 to 1:3. The `library` argument
  // picks the file and sets the location's flag together, so the two agree.
  SourceLocation at(std::uint64_t line, std::uint64_t column, bool library = false) {
    return {line, column, line, column + 3, library ? libraryFile : userFile, library};
  }
  std::shared_ptr<std::string> userFile = std::make_shared<std::string>("/p/app.kelv");
  std::shared_ptr<std::string> otherFile = std::make_shared<std::string>("/p/other.kelv");
  std::shared_ptr<std::string> libraryFile = std::make_shared<std::string>("/lib/System/Array.kelv");
  ErrorReporter reporter;
};

// The second report repeats both message and location and is dropped. The third differs in its
// argument and the fourth in its location, so three remain.
TEST_F(ErrorReporterTest, ExactDuplicatesAreDropped) {
  reporter.report(diag::Undeclared, {at(1, 0)}, arg::symbol("x"));
  reporter.report(diag::Undeclared, {at(1, 0)}, arg::symbol("x"));
  reporter.report(diag::Undeclared, {at(1, 0)}, arg::symbol("y"));
  reporter.report(diag::Undeclared, {at(2, 0)}, arg::symbol("y"));
  ASSERT_EQ(reporter.errors.size(), 3u);
  EXPECT_EQ(reporter.errors[0].message, "`x' has not been declared");
  EXPECT_EQ(reporter.errors[1].message, "`y' has not been declared");
}

// Shadowing warnings vanish with or without a location. The conflict warning, code 14, takes the
// same arguments and survives, so the filter goes by diagnostic.
TEST_F(ErrorReporterTest, ShadowingWarningsAreAlwaysDropped) {
  reporter.report(diag::ShadowsQualified, {at(1, 0)}, arg::fqn1("a"), arg::fqn2("b"));
  reporter.report(diag::Shadows, {}, arg::fqn1("a"), arg::fqn2("b"));
  reporter.report(diag::ImportedSymbolConflict, {at(1, 0)}, arg::fqn1("a"), arg::fqn2("b"));
  ASSERT_EQ(reporter.warnings.size(), 1u);
  EXPECT_EQ(reporter.warnings[0].code, 14u);
}

// A warning is dropped when its whole location lies inside the range, ends included, in the same
// file; a partial overlap keeps it.
TEST_F(ErrorReporterTest, SuppressionRangesDropWarningsInsideThem) {
  reporter.addSuppressedRange(diag::ImplicitBoolConversion.code, SourceLocation{10, 0, 20, 1, userFile, false});
  // The bool says whether the warning is kept.
  const std::vector<std::pair<SourceLocation, bool>> cases = {
      {SourceLocation{10, 0, 10, 5, userFile, false}, false},  // start boundary
      {SourceLocation{20, 0, 20, 1, userFile, false}, false},  // end boundary
      {SourceLocation{15, 2, 21, 0, userFile, false}, true},   // runs past the end
      {SourceLocation{15, 2, 15, 4, otherFile, false}, true},  // another file
      {SourceLocation{9, 80, 10, 2, userFile, false}, true},   // starts before
  };
  for (const auto& [loc, kept] : cases) {
    // Empties the warnings of the previous case but leaves the suppressed range in force.
    reporter.clear();
    reporter.report(diag::ImplicitBoolConversion, {loc});
    EXPECT_EQ(reporter.warnings.size(), kept ? 1u : 0u) << loc.startLine << ":" << loc.startColumn;
  }
  reporter.clear();
  // Lies inside the range but has another code: a range silences just the code it was added for.
  reporter.report(diag::ImportedSymbolConflict, {SourceLocation{12, 0, 12, 1, userFile, false}}, arg::fqn1("a"),
                  arg::fqn2("b"));
  EXPECT_EQ(reporter.warnings.size(), 1u);
}

TEST_F(ErrorReporterTest, MuteGuardSilencesEverythingWhileItLives) {
  {
    auto guard = reporter.suppressDiagnostics();
    // Even when muted, report() returns the error type, so a caller that uses the result still
    // gets a type.
    EXPECT_EQ(reporter.report(diag::Redeclaration, {at(1, 0)}, arg::symbol("s")), frontend::KelvType::errorType());
    reporter.report(diag::ImplicitBoolConversion, {at(1, 0)});
  }
  EXPECT_TRUE(reporter.errors.empty());
  EXPECT_TRUE(reporter.warnings.empty());
  // The same report as the muted one is now recorded, so muting did not leave it behind as a
  // duplicate.
  reporter.report(diag::Redeclaration, {at(1, 0)}, arg::symbol("s"));
  EXPECT_EQ(reporter.errors.size(), 1u);
}

TEST_F(ErrorReporterTest, LibraryLocationsOnlyWhenTheFirstIsInTheLibrary) {
  // The first location is in user code, so the library location is removed, as is the empty one,
  // leaving 1:0 and 2:0.
  reporter.report(diag::Redeclaration, {at(1, 0), at(5, 5, true), SourceLocation::emptyLocation(), at(2, 0)},
                  arg::symbol("a"));
  // The first location is in the library, so all three stay, library and user alike.
  reporter.report(diag::Redeclaration, {at(5, 5, true), at(1, 0), at(6, 1, true)}, arg::symbol("b"));
  // An unknown start column makes the location unusable. It is removed, but the error itself is
  // still recorded.
  reporter.report(diag::Redeclaration, {SourceLocation{1, SourceLocation::kUnknown, 1, 2, userFile, false}},
                  arg::symbol("c"));
  ASSERT_EQ(reporter.errors.size(), 3u);
  EXPECT_EQ(reporter.errors[0].locations, (std::vector<SourceLocation>{at(1, 0), at(2, 0)}));
  EXPECT_EQ(reporter.errors[1].locations.size(), 3u);
  EXPECT_TRUE(reporter.errors[2].locations.empty());
}

// The internal symbol name is replaced in the message by the word a user would write.
TEST_F(ErrorReporterTest, MixedArrayIsShownAsExternal) {
  reporter.report(diag::Redeclaration, {}, arg::symbol("<MIXED_ARRAY>"));
  EXPECT_EQ(reporter.errors[0].message, "Re-declaration of `external' is not allowed");
}

TEST_F(ErrorReporterTest, ClearKeepsRangesAndTakeEmptiesAll) {
  reporter.addSuppressedRange(diag::ImplicitBoolConversion.code, at(1, 0));
  reporter.report(diag::Redeclaration, {}, arg::symbol("a"));
  reporter.addErrorMessage("Parse Error: x");
  reporter.clear();
  EXPECT_TRUE(reporter.errors.empty());
  EXPECT_EQ(reporter.suppressedRanges.size(), 1u);
  // Recorded again although the same report came before clear(): clearing also resets what counts
  // as a duplicate.
  reporter.report(diag::Redeclaration, {}, arg::symbol("a"));
  EXPECT_EQ(reporter.errors.size(), 1u);
  // Unlike clear(), take() hands over the suppressed ranges along with the diagnostics and leaves
  // the reporter empty.
  ErrorReporter taken = reporter.take();
  EXPECT_EQ(taken.errors.size(), 1u);
  EXPECT_EQ(taken.suppressedRanges.size(), 1u);
  EXPECT_TRUE(reporter.errors.empty());
  EXPECT_TRUE(reporter.suppressedRanges.empty());
  EXPECT_TRUE(reporter.take().errors.empty());
}

// The guard is alive and the text is repeated, yet both messages are kept: neither muting nor
// duplicate removal applies to plain text.
TEST_F(ErrorReporterTest, PlainTextBypassesEveryFilter) {
  auto guard = reporter.suppressDiagnostics();
  reporter.addErrorMessage("same");
  reporter.addErrorMessage("same");
  ASSERT_EQ(reporter.errors.size(), 2u);
  EXPECT_EQ(reporter.errors[0].kind, PlainText);
}

TEST(Placeholders, WholeNamesOnlyAndCapitalisation) {
  struct Case {
    std::string text, placeholder, value, expected;
  };
  // A letter after the name continues it, so "@type" leaves "@types" alone, but an underscore ends
  // it: "@a" in "@a_b" gives "X_b". Inserted text is not searched again, or "@x" replaced by "@x"
  // would never finish. A value that opens the message gets a capital, unless it is empty or
  // starts with a non-ASCII byte; elsewhere, as with "int", it stays as given.
  const Case cases[] = {
      {"@types and @type", "@type", "int", "@types and int"},
      {"@typeFrom to @typeFromNonOptional", "@typeFrom", "A", "A to @typeFromNonOptional"},
      {"@x@x", "@x", "@x", "@x@x"},
      {"@kind is bad", "@kind", "method", "Method is bad"},
      {"@kind is bad", "@kind", "", " is bad"},
      {"@kind!", "@kind", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9!"},
      {"@a_b", "@a", "X", "X_b"},
      {"no placeholder", "", "X", "no placeholder"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ErrorReporter::replacePlaceholder(text, c.placeholder, c.value);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(Placeholders, TemplatesOfTheTables) {
  EXPECT_EQ(ErrorReporter::formatMessage(0, errorMessages, {{"text", "free words"}}), "Free words");
  // One name is a prefix of the other, so this shows that the order of the arguments does not
  // change the message.
  EXPECT_EQ(ErrorReporter::formatMessage(5209, errorMessages, {{"typeFrom", "A"}, {"typeFromNonOptional", "B"}}),
            ErrorReporter::formatMessage(5209, errorMessages, {{"typeFromNonOptional", "B"}, {"typeFrom", "A"}}));
  // An argument that is not supplied leaves its placeholder standing in the text; an unknown code,
  // below, throws.
  const std::string missing = ErrorReporter::formatMessage(1, errorMessages, {});
  EXPECT_EQ(missing, "`@symbol' has not been declared");
  EXPECT_THROW(ErrorReporter::formatMessage(9999, errorMessages, {}), std::out_of_range);
}

// Four digits is a minimum width: 6 becomes "0006", while 12345 is not cut.
TEST(Placeholders, CodesArePaddedToFourDigits) {
  const std::pair<std::uint32_t, const char*> cases[] = {{6, "0006"}, {104, "0104"}, {5000, "5000"}, {12345, "12345"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(ErrorReporter::formatCode(Diagnostic{Error, code, "", {}}), text);
}

TEST(MessageTables, CompleteAndExact) {
  // These counts are fixed by hand, so adding or removing an error or a warning means updating
  // them here.
  EXPECT_EQ(errorMessages.size(), 198u);
  EXPECT_EQ(warningMessages.size(), 6u);
  EXPECT_EQ(errorMessages.at(0), "@text");
  EXPECT_EQ(warningMessages.at(0), "@text");
  EXPECT_EQ(errorMessages.at(5044), "JavaScript method `@methodFQN' is not available from Kelvar `@classFQN'");
  EXPECT_EQ(warningMessages.at(16),
            "Symbol `@fqn1` shadows `@fqn2' and `@fqn2` may be inaccessible. Try renaming one of the symbols to "
            "resolve the collision");
  EXPECT_EQ(errorMessages.at(301),
            "No main file provided. Please provide a \"main file\" as the application entry point");
  for (std::uint32_t code : {13u, 14u, 15u, 16u, 17u}) EXPECT_EQ(warningMessages.count(code), 1u) << code;
  for (std::uint32_t code : {1u, 5u, 6u, 104u, 107u, 302u, 6000u, 7003u}) EXPECT_EQ(errorMessages.count(code), 1u);
}

}  // namespace
}  // namespace kelv::common
