#include "parser/keyword_table.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/ast/keywords.h"
#include "parser/ast/operators.h"

namespace kelv::parser {
namespace {

std::uint8_t classesOf(const std::string& word) { return KeywordTable::instance().classesOf(word.data(), word.size()); }
std::uint32_t modifierOf(const std::string& word) {
  return KeywordTable::instance().modifierOf(word.data(), word.size());
}

// The table answers what the keyword sets say, for every keyword.
TEST(KeywordTable, EveryKeywordWithItsClassesAndModifierCode) {
  for (const std::string& word : keywords()) {
    EXPECT_EQ(classesOf(word), keywordClassesOf(word)) << word;
    EXPECT_NE(classesOf(word), 0) << word;
    const auto modifier = modifierKeywords.find(word);
    EXPECT_EQ(modifierOf(word), modifier == modifierKeywords.end() ? KeywordTable::kNoModifier : modifier->second)
        << word;
  }
  EXPECT_EQ(modifierOf("public"), PublicModifier);
  EXPECT_EQ(modifierOf("overwrite"), OverwriteModifier);
  EXPECT_NE(classesOf("unsigned") & KeywordSignedness, 0);
  EXPECT_NE(classesOf("int") & KeywordTypeName, 0);
}

// Words near a keyword are none: prefixes, extensions, other cases, the same first and last
// letters and length, and words longer than any keyword.
TEST(KeywordTable, WordsThatAreNoKeyword) {
  for (const char* word : {"", "p", "publi", "publics", "Public", "PUBLIC", "pUblic", "ints", "in_", "iff", "fo",
                           "forr", "classes", "overrides", "instanceOf", "instanceofx", "unsigneds", "virtually",
                           "abstractly", "implementsX", "aVeryLongIdentifierIndeed", "mSize", "measure", "$"}) {
    EXPECT_EQ(classesOf(word), 0) << word;
    EXPECT_EQ(modifierOf(word), KeywordTable::kNoModifier) << word;
  }
  // A keyword that is no modifier has no modifier code.
  for (const char* word : {"class", "int", "return", "function", "unsigned"}) {
    EXPECT_NE(classesOf(word), 0) << word;
    EXPECT_EQ(modifierOf(word), KeywordTable::kNoModifier) << word;
  }
}

}  // namespace
}  // namespace kelv::parser
