/*
 * Pins the parser's vocabulary helpers to literal expected values: the keyword tables, the filling
 * of message placeholders and the rewriting of number texts. The keyword tests put the same words
 * to the predicates, the sets and the class bits, so a word entered in one place and forgotten in
 * another fails. No test keeps state for the next, and they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/string_utils.h"
#include "parser/ast/keywords.h"
#include "parser/message_format.h"
#include "parser/numeric_text.h"

namespace kelv::parser {
namespace {

TEST(Keywords, TableSizes) {
  EXPECT_EQ(reservedWords().size(), 39u);
  EXPECT_EQ(typeNameKeywords.size(), 13u);
  EXPECT_EQ(typeStartKeywords.size(), 15u);
  EXPECT_EQ(keywords().size(), 72u);
  EXPECT_TRUE(isKeyword("function"));
  EXPECT_TRUE(isKeyword("overwrite"));
  EXPECT_TRUE(isKeyword("export"));
  EXPECT_FALSE(isKeyword("true"));
  EXPECT_FALSE(isKeyword("undefined"));
  EXPECT_FALSE(isKeyword("If"));
  EXPECT_EQ(modifierKeywords.at("overwrite"), 9u);
  EXPECT_TRUE(isAssignmentOperator("?="));
  // This one ends in '=' and so passes the parser's last-character shortcut; the table itself has
  // to refuse it.
  EXPECT_FALSE(isAssignmentOperator("=="));
}

TEST(Keywords, PredicatesAgreeWithTheirSets) {
  std::vector<std::string> words(keywords().begin(), keywords().end());
  for (const auto& entry : assignmentOperatorCodes) words.push_back(entry.first);
  // Near misses: other case (Int, inT), one character short (signe, functio) or long (ints,
  // unsigned_), and operators that assign nothing (==, >>>). They catch a matcher that settles for
  // a prefix or for the length alone.
  for (const auto& extra : {"", "a", "Int", "inT", "ints", "in", "x=", "==", ">>>", "signe", "unsigned_", "functio"}) {
    words.push_back(extra);
  }
  for (const auto& word : words) {
    EXPECT_EQ(isModifierKeyword(word), modifierKeywords.count(word) != 0) << word;
    EXPECT_EQ(isTypeKeyword(word), typeKeywords.count(word) != 0) << word;
    EXPECT_EQ(isTypeNameKeyword(word), typeNameKeywords.count(word) != 0) << word;
    EXPECT_EQ(isTypeStartKeyword(word), typeStartKeywords.count(word) != 0) << word;
    EXPECT_EQ(isSignednessKeyword(word), signednessKeywords.count(word) != 0) << word;
    EXPECT_EQ(isFutureReservedWord(word), futureReservedWords.count(word) != 0) << word;
    EXPECT_EQ(isAssignmentOperator(word), assignmentOperatorCodes.count(word) != 0) << word;
    EXPECT_EQ(isKeyword(word), keywords().count(word) != 0) << word;
    // The classes a keyword token carries answer the same questions.
    const std::uint8_t classes = keywordClassesOf(word);
    // Future reserved words and assignment operators have no bit compared here; the predicates
    // above are their only check.
    EXPECT_EQ((classes & KeywordAny) != 0, isKeyword(word)) << word;
    EXPECT_EQ((classes & KeywordModifier) != 0, isModifierKeyword(word)) << word;
    EXPECT_EQ((classes & KeywordType) != 0, isTypeKeyword(word)) << word;
    EXPECT_EQ((classes & KeywordTypeName) != 0, isTypeNameKeyword(word)) << word;
    EXPECT_EQ((classes & KeywordTypeStart) != 0, isTypeStartKeyword(word)) << word;
    EXPECT_EQ((classes & KeywordSignedness) != 0, isSignednessKeyword(word)) << word;
  }
  EXPECT_TRUE(isIntegralTypeName("short"));
  EXPECT_FALSE(isIntegralTypeName("shorts"));
}

// The parser takes these for granted to skip a look-up: a type keyword is marked built in
// without asking, and a punctuator not ending in '=' is never tried as an assignment.
TEST(Keywords, ParserShortcutsHold) {
  for (const auto& word : typeKeywords) EXPECT_TRUE(common::isBuiltInTypeName(word)) << word;
  for (const auto& entry : assignmentOperatorCodes) EXPECT_EQ(entry.first.back(), '=') << entry.first;
}

// A sign prefix is dropped only where it repeats the default, which is unsigned for byte and
// signed for the other types. "signed byte" therefore stays whole, since plain byte would mean
// another type.
TEST(Keywords, CanonicalIntegralNames) {
  EXPECT_EQ(canonicalIntegralTypeName("unsigned byte"), "byte");
  EXPECT_EQ(canonicalIntegralTypeName("signed short"), "short");
  EXPECT_EQ(canonicalIntegralTypeName("signed int"), "int");
  EXPECT_EQ(canonicalIntegralTypeName("signed long"), "long");
  EXPECT_EQ(canonicalIntegralTypeName("signed byte"), "signed byte");
  EXPECT_EQ(canonicalIntegralTypeName("unsigned int"), "unsigned int");
}

// Arguments go in one after another, each into the text built so far: "%0 then %1" turns into "%1
// then %1" and only then into "b then %1".
TEST(MessageFormat, FillsFirstOccurrenceOnly) {
  EXPECT_EQ(formatMessage("Unexpected token %0", "ILLEGAL"), "Unexpected token ILLEGAL");
  EXPECT_EQ(formatMessage("%0 %0", "a"), "a %0");
  EXPECT_EQ(formatMessage("%0 '%1'", "Label", "x"), "Label 'x'");
  // The %1 inside the first argument is the one replaced.
  EXPECT_EQ(formatMessage("%0 then %1", "%1", "b"), "b then %1");
}

TEST(NumericText, Normalisation) {
  // Without an exponent, trailing zeros of the fraction go (1.50 gives 1.5, 2.0 gives 2). An
  // exponent moves the point by its value, so 12.34e1 gives 123.4; a whole result may gain ".0"
  // (1e3) or keep its digits (100e-2 gives 1.00).
  const std::pair<const char*, const char*> cases[] = {
      {"1.50", "1.5"},      {"2.0", "2"},         {"5.", "5"},        {"2e0", "2.0"},   {"1e3", "1000.0"},
      {"1.5e-3", "0.0015"}, {"12.34e1", "123.4"}, {"100e-2", "1.00"}, {"0.05", "0.05"}, {".5", "0.5"},
      {"100", "100"},       {"0.000", "0.0"},     {"0e5", "0.0"},     {"0", "0"},       {"1E+3", "1000.0"},
  };
  for (const auto& [in, out] : cases) {
    auto got = normalizeNumericText(in);
    ASSERT_TRUE(got.has_value()) << in;
    EXPECT_EQ(*got, out) << in;
  }
}

TEST(NumericText, HugeExponentsAreRefused) {
  // The first exponent exceeds 32 bits and the next one 64, so reading it must not wrap round to a
  // small number. 1e2000 is easily read and still refused, while both ends of the double range,
  // 1e308 and 5e-324, have to pass.
  EXPECT_FALSE(normalizeNumericText("1e99999999999").has_value());
  EXPECT_FALSE(normalizeNumericText("1e-99999999999999999999999").has_value());
  EXPECT_FALSE(normalizeNumericText("1e2000").has_value());
  EXPECT_TRUE(normalizeNumericText("1e308").has_value());
  EXPECT_TRUE(normalizeNumericText("5e-324").has_value());
  // Zero needs no padding, whatever its exponent.
  EXPECT_EQ(*normalizeNumericText("0e99999999999999999999"), "0.0");
}

}  // namespace
}  // namespace kelv::parser
