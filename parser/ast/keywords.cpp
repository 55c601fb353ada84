/*
 * Holds the word and operator tables of the language and answers membership questions about them.
 * The small sets are combined into larger ones, and keywords() joins them all into the full list.
 * The query functions don't search these sets: on its first call each builds a static WordIndex
 * from its table and uses that from then on, so a table has to be complete before the first query.
 * Since the tables are namespace-scope objects, a query made from another source file's static
 * initializer could run before they are filled.
 */
#include "parser/ast/keywords.h"

#include <array>
#include <vector>

#include "parser/ast/nodes_expressions.h"
#include "parser/ast/operators.h"

namespace kelv::parser {

// Definition order matters: each union reads the sets defined above it.
const KeywordSet typeKeywords = {"bool",  "string", "byte", "short", "int", "long",
                                 "float", "double", "char", "void",  "auto"};
// The type sets nest: 11 type keywords, 13 with these two words, 15 with the signedness words in
// typeStartKeywords. A word added to typeKeywords therefore reaches all three.
const KeywordSet typeNameKeywords = unionKeywordSets(typeKeywords, {"external", "function"});
const KeywordSet signednessKeywords = {"unsigned", "signed"};
const KeywordSet typeStartKeywords = unionKeywordSets(typeNameKeywords, signednessKeywords);
// These count as keywords through keywords(), but belong to no narrower class:
// keywordClassesOf("alias") is KeywordAny alone.
const KeywordSet futureReservedWords = {"extends",  "implements", "package", "implicit", "explicit",
                                        "optional", "alias",      "inline",  "export"};
// Only the spellings go into keywords() and the word indexes; the codes are for those who read the
// map itself.
const CodeMap modifierKeywords = {{"public", PublicModifier},     {"protected", ProtectedModifier},
                                  {"private", PrivateModifier},   {"static", StaticModifier},
                                  {"final", FinalModifier},       {"property", PropertyModifier},
                                  {"abstract", AbstractModifier}, {"virtual", VirtualModifier},
                                  {"override", OverrideModifier}, {"overwrite", OverwriteModifier}};
// isAssignmentOperator is built from this table, so an operator added here is recognized there
// too.
const CodeMap assignmentOperatorCodes = {{"=", AssignmentExpression::Assign},
                                         {"+=", AssignmentExpression::AddAssign},
                                         {"-=", AssignmentExpression::SubAssign},
                                         {"*=", AssignmentExpression::MulAssign},
                                         {"/=", AssignmentExpression::DivAssign},
                                         {"%=", AssignmentExpression::ModAssign},
                                         {"&=", AssignmentExpression::BitAndAssign},
                                         {"|=", AssignmentExpression::BitOrAssign},
                                         {"^=", AssignmentExpression::BitXorAssign},
                                         {"<<=", AssignmentExpression::LeftShiftAssign},
                                         {">>=", AssignmentExpression::RightShiftAssign},
                                         {">>>=", AssignmentExpression::UnsignedRightShiftAssign},
                                         {"?=", AssignmentExpression::NullCoalescingAssign}};
// "+" and "-" are also in unaryOperatorCodes, so the text alone does not tell which operator is
// meant: the caller picks the table by position. The operators spelled as words, here and in the
// unary table, are listed in reservedWords() as well, which makes them keywords.
const CodeMap binaryOperatorCodes = {{"+", BinaryExpression::Add},
                                     {"-", BinaryExpression::Sub},
                                     {"*", BinaryExpression::Mul},
                                     {"/", BinaryExpression::Div},
                                     {"%", BinaryExpression::Mod},
                                     {"&", BinaryExpression::BitAnd},
                                     {"|", BinaryExpression::BitOr},
                                     {"^", BinaryExpression::BitXor},
                                     {"<<", BinaryExpression::LeftShift},
                                     {">>", BinaryExpression::RightShift},
                                     {">>>", BinaryExpression::UnsignedRightShift},
                                     {"==", BinaryExpression::Equal},
                                     {"!=", BinaryExpression::NotEqual},
                                     {"===", BinaryExpression::StrictEqual},
                                     {"!==", BinaryExpression::StrictNotEqual},
                                     {"<", BinaryExpression::Less},
                                     {">", BinaryExpression::Greater},
                                     {"<=", BinaryExpression::LessEqual},
                                     {">=", BinaryExpression::GreaterEqual},
                                     {"??", BinaryExpression::NullCoalescing},
                                     {"instanceof", BinaryExpression::Instanceof},
                                     {"in", BinaryExpression::In}};
const CodeMap unaryOperatorCodes = {{"+", UnaryExpression::Plus},        {"-", UnaryExpression::Minus},
                                    {"~", UnaryExpression::BitNot},      {"!", UnaryExpression::Not},
                                    {"delete", UnaryExpression::Delete}, {"typeof", UnaryExpression::Typeof},
                                    {"typeid", UnaryExpression::Typeid}};

// Works on a copy of the first set, so neither argument changes; a word in both appears once.
KeywordSet unionKeywordSets(const KeywordSet& a, const KeywordSet& b) {
  KeywordSet result = a;
  result.insert(b.begin(), b.end());
  return result;
}

KeywordSet unionKeywordSets(const KeywordSet& a, const KeywordSet& b, const KeywordSet& c, const KeywordSet& d) {
  KeywordSet result = unionKeywordSets(a, b);
  result.insert(c.begin(), c.end());
  result.insert(d.begin(), d.end());
  return result;
}

const KeywordSet& reservedWords() {
  static const KeywordSet words = {
      "if",     "in",      "do",     "var",       "for",     "new",      "try",      "let",      "this",       "else",
      "case",   "with",    "enum",   "while",     "break",   "catch",    "throw",    "const",    "yield",      "return",
      "typeof", "delete",  "switch", "default",   "finally", "function", "continue", "debugger", "instanceof", "import",
      "module", "foreach", "typeid", "interface", "class",   "super",    "where",    "ascend",   "descend"};
  return words;
}

// Built once, on the first call. Words may come from several sources: "function" is both a
// reserved word and a type name keyword, and the union keeps one of it.
const KeywordSet& keywords() {
  static const KeywordSet words = [] {
    KeywordSet modifiers;
    for (const auto& entry : modifierKeywords) modifiers.insert(entry.first);
    return unionKeywordSets(reservedWords(), typeStartKeywords, modifiers, futureReservedWords);
  }();
  return words;
}

namespace {

// The words of one set, found by length and first byte: the scanner and the parser ask these
// questions for nearly every token, and most words are turned away without touching a string.
class WordIndex {
 public:
  explicit WordIndex(const KeywordSet& words) {
    for (const auto& word : words) add(word);
  }
  // Drops the map's codes and stores 1 for each word, because a stored 0 would make contains()
  // report the word as absent.
  explicit WordIndex(const CodeMap& words) {
    for (const auto& entry : words) add(entry.first);
  }
  // Each word with its value: valueOf answers it, 0 for the words not in the index.
  explicit WordIndex(const std::vector<std::pair<std::string, std::uint8_t>>& words) {
    for (const auto& [word, value] : words) add(word, value);
  }

  bool contains(const std::string& word) const { return valueOf(word) != 0; }
  // 0 means "not in the index", so a value passed to add must not be 0. The bucket only narrows
  // the search; the full comparison decides.
  std::uint8_t valueOf(const std::string& word) const {
    if (word.empty()) return hasEmpty_ ? 1 : 0;
    for (const auto& candidate : buckets_[slot(word)]) {
      if (candidate.first == word) return candidate.second;
    }
    return 0;
  }

 private:
  // Words of equal length and first byte always share a bucket. "instanceof" gives 10 * 31 + 105 =
  // 415, and 415 % 256 = 159; "implements" lands in 159 too, and valueOf tells them apart. The
  // cast keeps bytes above 127 from turning negative where char is signed.
  static std::size_t slot(const std::string& word) {
    return (word.size() * 31 + static_cast<unsigned char>(word[0])) % kBuckets;
  }
  // Doesn't look for duplicates: if a word were added twice, valueOf would answer with the value
  // added first. The empty word goes into a flag instead of a bucket, and its value is then read
  // as 1.
  void add(const std::string& word, std::uint8_t value = 1) {
    if (word.empty()) {
      hasEmpty_ = true;
    } else {
      buckets_[slot(word)].emplace_back(word, value);
    }
  }

  static constexpr std::size_t kBuckets = 256;
  std::array<std::vector<std::pair<std::string, std::uint8_t>>, kBuckets> buckets_;
  bool hasEmpty_ = false;
};

}  // namespace

// Relies on KeywordAny being non-zero, since for some keywords it is the only bit set.
bool isKeyword(const std::string& word) { return keywordClassesOf(word) != 0; }

// Answers all class questions with one lookup: the result is a set of bits, 0 for a word that is
// no keyword. The length and first-letter test runs before the index, so a keyword outside those
// bounds would never be found; "instanceof" and "implements" already use the full 10 letters.
std::uint8_t keywordClassesOf(const std::string& word) {
  // Every keyword is 2 to 10 lower-case letters: most identifiers are ruled out at once.
  if (word.size() < 2 || word.size() > 10 || word[0] < 'a' || word[0] > 'z') return 0;
  static const WordIndex index = [] {
    std::vector<std::pair<std::string, std::uint8_t>> words;
    for (const std::string& word : keywords()) {
      // "int" gets KeywordAny, KeywordType, KeywordTypeName and KeywordTypeStart; "function" gets
      // the same without KeywordType; "unsigned" gets KeywordAny, KeywordTypeStart and
      // KeywordSignedness.
      std::uint8_t classes = KeywordAny;
      if (modifierKeywords.count(word) != 0) classes |= KeywordModifier;
      if (typeKeywords.count(word) != 0) classes |= KeywordType;
      if (typeNameKeywords.count(word) != 0) classes |= KeywordTypeName;
      if (typeStartKeywords.count(word) != 0) classes |= KeywordTypeStart;
      if (signednessKeywords.count(word) != 0) classes |= KeywordSignedness;
      words.emplace_back(word, classes);
    }
    return WordIndex(words);
  }();
  return index.valueOf(word);
}

bool isModifierKeyword(const std::string& word) {
  static const WordIndex index(modifierKeywords);
  return index.contains(word);
}

bool isTypeKeyword(const std::string& word) {
  static const WordIndex index(typeKeywords);
  return index.contains(word);
}

bool isTypeNameKeyword(const std::string& word) {
  static const WordIndex index(typeNameKeywords);
  return index.contains(word);
}

bool isTypeStartKeyword(const std::string& word) {
  static const WordIndex index(typeStartKeywords);
  return index.contains(word);
}

bool isSignednessKeyword(const std::string& word) {
  static const WordIndex index(signednessKeywords);
  return index.contains(word);
}

bool isFutureReservedWord(const std::string& word) {
  static const WordIndex index(futureReservedWords);
  return index.contains(word);
}

// Matches the bare names only: "unsigned int" is not found, as the whole text is compared.
bool isIntegralTypeName(const std::string& word) {
  static const WordIndex index(KeywordSet{"byte", "short", "int", "long"});
  return index.contains(word);
}

bool isAssignmentOperator(const std::string& text) {
  static const WordIndex index(assignmentOperatorCodes);
  return index.contains(text);
}

// Removes a signedness word that merely states the default: byte is unsigned by default, the other
// three signed. "signed int" becomes "int", while "signed byte" and "unsigned int" name different
// types and come back unchanged, as does any other text. The match needs exactly one space between
// the words.
std::string canonicalIntegralTypeName(const std::string& name) {
  static const std::unordered_map<std::string, std::string> canonical = {
      {"unsigned byte", "byte"}, {"signed short", "short"}, {"signed int", "int"}, {"signed long", "long"}};
  auto it = canonical.find(name);
  return it == canonical.end() ? name : it->second;
}

}  // namespace kelv::parser
