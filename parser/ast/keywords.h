#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kelv::parser {

using KeywordSet = std::unordered_set<std::string>;
using CodeMap = std::unordered_map<std::string, std::uint32_t>;

// Built at start-up (the sets of the reserved and all keywords are built on first use).
extern const KeywordSet typeKeywords;
extern const KeywordSet typeNameKeywords;
extern const KeywordSet signednessKeywords;
extern const KeywordSet typeStartKeywords;
extern const KeywordSet futureReservedWords;
// Modifier word to modifier id (the value stored in modifier nodes).
extern const CodeMap modifierKeywords;
// Operator text to operator code.
extern const CodeMap assignmentOperatorCodes;
extern const CodeMap binaryOperatorCodes;
extern const CodeMap unaryOperatorCodes;

const KeywordSet& reservedWords();
const KeywordSet& keywords();

KeywordSet unionKeywordSets(const KeywordSet& a, const KeywordSet& b);
KeywordSet unionKeywordSets(const KeywordSet& a, const KeywordSet& b, const KeywordSet& c, const KeywordSet& d);

bool isKeyword(const std::string& word);
// The sets a keyword belongs to, found in one look-up: the scanner keeps them in its token,
// so that the parser's questions about a keyword token are bit tests.
enum KeywordClass : std::uint8_t {
  KeywordAny = 1,  // every keyword
  KeywordModifier = 2,
  KeywordType = 4,
  KeywordTypeName = 8,
  KeywordTypeStart = 16,
  KeywordSignedness = 32,
};
// 0 for a word that is no keyword.
std::uint8_t keywordClassesOf(const std::string& word);
bool isModifierKeyword(const std::string& word);
bool isTypeKeyword(const std::string& word);
bool isTypeNameKeyword(const std::string& word);
bool isTypeStartKeyword(const std::string& word);
bool isSignednessKeyword(const std::string& word);
bool isFutureReservedWord(const std::string& word);
bool isIntegralTypeName(const std::string& word);
bool isAssignmentOperator(const std::string& text);

// "unsigned byte" -> "byte", "signed short|int|long" -> "short|int|long"; others unchanged.
std::string canonicalIntegralTypeName(const std::string& name);

}  // namespace kelv::parser
