/*
 * Pins the helpers for reserved names, JavaScript string escaping, UTF-8 decoding and source
 * location order to literal expected results.
 */
#include "parser/ast/text_helpers.h"

#include <gtest/gtest.h>

namespace kelv::parser {
namespace {

TEST(TextHelpersTest, ReservedIdentifiers) {
  const auto& names = reservedIdentifiers();
  // The exact size makes an added or dropped name fail here, so this number has to change together
  // with the list.
  EXPECT_EQ(names.size(), 190u);
  for (const char* name : {"catch", "all", "top", "NaN", "propertyIsEnum", "onsubmit", "javaClass", "then"})
    EXPECT_EQ(names.count(name), 1u) << name;
  // Lookup is case-sensitive and by whole name: the entry propertyIsEnum does not cover
  // propertyIsEnumerable.
  EXPECT_EQ(names.count("Catch"), 0u);
  EXPECT_EQ(names.count("propertyIsEnumerable"), 0u);
}

// The list the generator reads and the set hold the same names.
TEST(TextHelpersTest, ReservedIdentifierListMatchesTheSet) {
  const auto& names = reservedIdentifiers();
  std::unordered_set<std::string> listed;
  for (std::string_view text : reservedIdentifierTexts()) {
    EXPECT_EQ(names.count(std::string(text)), 1u) << text;
    listed.emplace(text);
  }
  EXPECT_EQ(listed, names);
}

TEST(TextHelpersTest, EscapesForJavaScriptStrings) {
  struct Case {
    std::string input;
    std::string output;
  };
  // U+2028 and U+2029 share their leading bytes with other text, so the cut-off sequence E2 80 and
  // the euro sign E2 82 AC must come through unchanged.
  for (const Case& c : {Case{"a\tb", "a\tb"}, Case{"l\nr\r", "l\\nr\\r"}, Case{"'\"\\", "\\'\\\"\\\\"},
                        Case{"x\xE2\x80\xA8y", "x\\u2028y"}, Case{"\xE2\x80\xA9", "\\u2029"},
                        Case{"end\xE2\x80", "end\xE2\x80"}, Case{"\xE2\x82\xAC", "\xE2\x82\xAC"}}) {
    EXPECT_EQ(escapeJsStringLiteral(c.input), c.output) << c.input;
  }
}

TEST(TextHelpersTest, Utf8LengthAndFirstCodePoint) {
  EXPECT_EQ(common::utf8Length(""), 0);
  EXPECT_EQ(common::utf8Length("\xC3\xA9z"), 2);
  // C0 AF is an overlong encoding, which is malformed UTF-8 and gives -1 instead of a count.
  EXPECT_EQ(common::utf8Length("\xC0\xAF"), -1);
  EXPECT_EQ(common::firstCodePoint("\xE2\x82\xAC!"), 0x20ACu);
}

TEST(TextHelpersTest, SortLocationsByStart) {
  common::SourceLocation late, early;
  late.startLine = 2;
  late.startColumn = 0;
  early.startLine = 1;
  early.startColumn = 40;
  // A location whose start is unknown sorts behind the known ones.
  std::vector<common::SourceLocation> locations{late, early, common::SourceLocation::emptyLocation()};
  sortLocations(locations);
  EXPECT_EQ(locations[0].startLine, 1u);
  EXPECT_EQ(locations[1].startLine, 2u);
  EXPECT_EQ(locations[2].startLine, common::SourceLocation::kUnknown);
}

}  // namespace
}  // namespace kelv::parser
