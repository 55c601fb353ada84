/*
 * Checks the identifier tables and the functions that classify and encode code points. The tables
 * are pinned by size, total and bounds, then compared with isIdentifierStart and isIdentifierPart.
 * A std::set of the same elements is the reference for the table search, and the last test covers
 * the range ordering that such a set depends on.
 */
#include "parser/char_classes.h"

#include <gtest/gtest.h>

#include <set>

#include "parser/unicode_tables.h"

namespace kelv::parser {
namespace {

// A last of 0 marks a single code point, so {5} counts 1 and {10, 20} counts 11.
std::uint64_t countCodePoints(const CodePointRanges& set) {
  std::uint64_t total = 0;
  for (const auto& r : set) total += r.last == 0 ? 1 : r.last - r.first + 1;
  return total;
}

TEST(UnicodeTables, TotalsAndBounds) {
  EXPECT_EQ(identifierStartRanges.size(), 411u);
  EXPECT_EQ(identifierPartRanges.size(), 470u);
  EXPECT_EQ(countCodePoints(identifierStartRanges), 48731u);
  EXPECT_EQ(countCodePoints(identifierPartRanges), 50349u);
  // The tables begin above ASCII, so letters, digits, '$' and '_' have to be decided outside them.
  EXPECT_EQ(identifierStartRanges.begin()->first, 0xAAu);
  EXPECT_EQ(identifierPartRanges.begin()->first, 0xAAu);
  const auto& lastStart = *identifierStartRanges.rbegin();
  const auto& lastPart = *identifierPartRanges.rbegin();
  EXPECT_EQ(lastStart.last, 0xFFDCu);
  EXPECT_EQ(lastPart.last, 0xFFDCu);
}

TEST(UnicodeTables, StartIsInsidePart) {
  for (const auto& r : identifierStartRanges) {
    const std::uint32_t last = r.last == 0 ? r.first : r.last;
    for (std::uint32_t c = r.first; c <= last; ++c) {
      ASSERT_TRUE(isIdentifierPart(static_cast<std::int32_t>(c))) << std::hex << c;
    }
  }
}

struct Membership {
  std::int32_t c;
  bool start;
  bool part;
};

TEST(CharClasses, IdentifierMembership) {
  // Many cases sit on edges: 0xD7 and 0xF7 are gaps between letters, 0xFFDD follows the last
  // entry, and -1 and 0x10000 lie outside the 16-bit range.
  const Membership cases[] = {
      {'a', true, true},       {'$', true, true},      {'_', true, true},      {'\\', true, true},
      {'0', false, true},      {'#', false, false},    {0x7F, false, false},   {0xAA, true, true},
      {0xB5, true, true},      {0xBA, true, true},     {0xC0, true, true},     {0xD6, true, true},
      {0xD7, false, false},    {0xD8, true, true},     {0xF6, true, true},     {0xF7, false, false},
      {0x0300, false, true},   {0x0660, false, true},  {0x203F, false, true},  {0x200C, false, true},
      {0x200D, false, true},   {0x2118, false, false}, {0x212E, false, false}, {0x309B, false, false},
      {0x309C, false, false},  {0x00B7, false, false}, {0x0387, false, false}, {0x19DA, false, false},
      {0x2E2F, true, true},    {0x1885, true, true},   {0x1886, true, true},   {0x1CF2, false, true},
      {0x08B6, false, false},  {0xA7AE, false, false}, {0x0376, true, true},   {0x0377, true, true},
      {0xFFDA, true, true},    {0xFFDC, true, true},   {0xFFDD, false, false}, {0x10000, false, false},
      {0x1F600, false, false}, {-1, false, false},     {0xD800, false, false}, {0x80, false, false},
  };
  for (const auto& m : cases) {
    EXPECT_EQ(isIdentifierStart(m.c), m.start) << std::hex << m.c;
    EXPECT_EQ(isIdentifierPart(m.c), m.part) << std::hex << m.c;
  }
}

TEST(CharClasses, SearchAgreesWithTheOrderedSet) {
  // The tables are searched as sorted arrays; an ordered set of the same elements is the reference.
  const std::set<CodePointRange> start(identifierStartRanges.begin(), identifierStartRanges.end());
  const std::set<CodePointRange> part(identifierPartRanges.begin(), identifierPartRanges.end());
  // Overlapping elements count as equal in the set and would be dropped, so equal sizes show that
  // the entries are disjoint.
  ASSERT_EQ(start.size(), identifierStartRanges.size());
  ASSERT_EQ(part.size(), identifierPartRanges.size());
  // Starting at 0 would fail: 'a' is accepted as an identifier start without being in the set.
  for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
    const bool inStart = start.count(CodePointRange{c}) != 0;
    const bool inPart = part.count(CodePointRange{c}) != 0;
    ASSERT_EQ(isIdentifierStart(static_cast<std::int32_t>(c)), inStart) << std::hex << c;
    ASSERT_EQ(isIdentifierPart(static_cast<std::int32_t>(c)), inPart) << std::hex << c;
  }
}

TEST(CharClasses, SpacesAndTerminators) {
  int spaces = 0;
  for (std::int32_t c = 0; c < 0x10000; ++c) spaces += isWhiteSpace(c);
  EXPECT_EQ(spaces, 22);
  // The byte order mark is one of the 22, while line breaks form a class of their own.
  EXPECT_TRUE(isWhiteSpace(0xFEFF));
  EXPECT_FALSE(isWhiteSpace('\n'));
  for (std::int32_t c : {0x0A, 0x0D, 0x2028, 0x2029}) EXPECT_TRUE(isLineTerminator(c));
  EXPECT_FALSE(isLineTerminator(0x85));
}

TEST(CharClasses, Utf8AndSurrogates) {
  // The length is given explicitly because a literal "\0" would compare as an empty string.
  EXPECT_EQ(codePointToUtf8(0), std::string(1, '\0'));
  EXPECT_EQ(codePointToUtf8('A'), "A");
  EXPECT_EQ(codePointToUtf8(0xE9), "\xC3\xA9");
  EXPECT_EQ(codePointToUtf8(0x20AC), "\xE2\x82\xAC");
  EXPECT_EQ(codePointToUtf8(0x1F600), "\xF0\x9F\x98\x80");
  // A lone surrogate has no valid UTF-8 form, so it comes out as the six characters of a
  // JavaScript escape.
  EXPECT_EQ(codePointToUtf8(0xD83D), "\\ud83d");
  // The offsets from 0xD800 and 0xDC00 are 0x3D and 0x200: 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600.
  EXPECT_EQ(combineSurrogates(0xD83D, 0xDE00), 0x1F600);
}

TEST(CharClasses, RangeOrderingFindsContainingElement) {
  // Overlapping ranges are equivalent in this ordering, so the probe {15} finds {10, 20}, while
  // its neighbours 9 and 21 find nothing.
  std::set<CodePointRange> set = {{5}, {10, 20}, {30, 30}};
  EXPECT_EQ(set.count(CodePointRange{5}), 1u);
  EXPECT_EQ(set.count(CodePointRange{10}), 1u);
  EXPECT_EQ(set.count(CodePointRange{15}), 1u);
  EXPECT_EQ(set.count(CodePointRange{20}), 1u);
  EXPECT_EQ(set.count(CodePointRange{30}), 1u);
  EXPECT_EQ(set.count(CodePointRange{21}), 0u);
  EXPECT_EQ(set.count(CodePointRange{9}), 0u);
  // A range whose ends are equal is stored like a single code point, with last set to 0.
  EXPECT_EQ(CodePointRange({30, 30}).last, 0u);
}

}  // namespace
}  // namespace kelv::parser
