/*
 * Sorts code points into the character classes used in scanning, and joins surrogates or writes a
 * code point as UTF-8. The identifier tests answer ASCII from two 64-bit masks built at compile
 * time, and everything above it by binary search in the range sets of unicode_tables.h. Those sets
 * must be sorted by first code point and disjoint for the search to hold. A negative value belongs
 * to no class.
 */
#include "parser/char_classes.h"

#include <algorithm>
#include <cstdio>

#include "parser/unicode_tables.h"

namespace kelv::parser {

// A range compares as less than a single point only when it ends before it, so a point inside a
// range is equivalent to it. With 10..20 and the point 15, 20 < 15 and 15 < 10 are both false.
bool CodePointRange::operator<(const CodePointRange& other) const {
  if (first == other.first && last == other.last) return false;
  if (last == 0) return first < other.first;
  if (other.last == 0) return last < other.first;
  return first < other.first;
}

namespace {

// Bit masks over the ASCII range: word 0 holds code points 0..63, word 1 64..127.
constexpr std::uint64_t bit(int c) { return std::uint64_t{1} << (c % 64); }

// Both ends are included and must lie in the same word, since bit() keeps only c % 64. 'A'..'Z' is
// 65..90, all in word 1.
constexpr std::uint64_t rangeBits(int from, int to) {
  std::uint64_t bits = 0;
  for (int c = from; c <= to; ++c) bits |= bit(c);
  return bits;
}

constexpr std::uint64_t kStartLow = bit('$');
constexpr std::uint64_t kStartHigh = rangeBits('A', 'Z') | bit('\\') | bit('_') | rangeBits('a', 'z');
constexpr std::uint64_t kPartLow = kStartLow | rangeBits('0', '9');
constexpr std::uint64_t kPartHigh = kStartHigh;

// Needs c in 0..127. 'A' is 65, so it is bit 1 of the high word.
bool inAsciiMask(std::int32_t c, std::uint64_t low, std::uint64_t high) {
  return ((c < 64 ? low : high) >> (c % 64)) & 1;
}

bool inRanges(const CodePointRanges& ranges, std::int32_t c) {
  if (c < 0) return false;
  const auto point = static_cast<std::uint32_t>(c);
  // The elements are disjoint: only the last one starting at or before c can hold it.
  const CodePointRange* after = std::upper_bound(ranges.begin(), ranges.end(), point,
                                                 [](std::uint32_t p, const CodePointRange& r) { return p < r.first; });
  // c lies before the first element, or the set is empty; there is nothing to step back to.
  if (after == ranges.begin()) return false;
  const CodePointRange& r = *(after - 1);
  return point == r.first || (r.last != 0 && point <= r.last);
}

}  // namespace

// Line terminators are left out; isLineTerminator answers for them.
bool isWhiteSpace(std::int32_t c) {
  switch (c) {
    case 0x20:
    case 0x09:
    case 0x0B:
    case 0x0C:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isLineTerminator(std::int32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }
bool isHexDigit(std::int32_t c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isOctalDigit(std::int32_t c) { return c >= '0' && c <= '7'; }

bool isIdentifierStart(std::int32_t c) {
  if (c < 0) return false;
  if (c < 128) return inAsciiMask(c, kStartLow, kStartHigh);
  return inRanges(identifierStartRanges, c);
}

bool isIdentifierPart(std::int32_t c) {
  if (c < 0) return false;
  if (c < 128) return inAsciiMask(c, kPartLow, kPartHigh);
  return inRanges(identifierPartRanges, c);
}

bool isHighSurrogate(std::int32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(std::int32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Needs a high and a low surrogate in that order. 0xD83D and 0xDE00 give 0x3D * 0x400 + 0x200 +
// 0x10000 = 0x1F600.
std::int32_t combineSurrogates(std::int32_t high, std::int32_t low) {
  return (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
}

std::string codePointToUtf8(std::int32_t c) {
  std::string out;
  if (c >= 0xD800 && c <= 0xDFFF) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%04x", "\\u", static_cast<unsigned>(c));
    return buffer;
  }
  auto u = static_cast<std::uint32_t>(c);
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    // 0x20AC takes this branch and gives E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
  return out;
}

}  // namespace kelv::parser
