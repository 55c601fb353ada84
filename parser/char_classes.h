#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace kelv::parser {

// One element of an identifier range set: a single code point (last == 0) or first..last.
struct CodePointRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;

  // {c} and {c, c} give a single code point, {a, b} the range a..b.
  constexpr CodePointRange(std::initializer_list<std::uint32_t> points) {
    auto it = points.begin();
    if (it == points.end()) return;
    first = *it++;
    if (it != points.end() && *it != first) last = *it;
  }

  // Ordered so that looking up the single code point c finds the element that contains it.
  bool operator<(const CodePointRange& other) const;
};

bool isWhiteSpace(std::int32_t c);
bool isLineTerminator(std::int32_t c);
// Inline: the scanner asks at nearly every token start.
inline bool isDecimalDigit(std::int32_t c) { return c >= '0' && c <= '9'; }
bool isHexDigit(std::int32_t c);
bool isOctalDigit(std::int32_t c);
// The backslash counts as a start and a part so that \u escapes reach identifier scanning.
bool isIdentifierStart(std::int32_t c);
bool isIdentifierPart(std::int32_t c);
bool isHighSurrogate(std::int32_t c);
bool isLowSurrogate(std::int32_t c);

std::int32_t combineSurrogates(std::int32_t high, std::int32_t low);
// A lone surrogate cannot be encoded: it is written back as its \uXXXX escape.
std::string codePointToUtf8(std::int32_t c);

}  // namespace kelv::parser
