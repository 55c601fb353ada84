/*
 * Checks the conversions between UTF-8 and little-endian UTF-16, both carried as bytes in
 * std::string. Valid text must survive in both directions, while malformed text must turn into
 * U+FFFD instead of failing. Expected UTF-16 is spelled as code units and turned into bytes by a
 * small helper.
 */
#include <gtest/gtest.h>

#include "text/utf.h"

namespace luahelm::text {
namespace {

// Writes each unit low byte first, so 0x20AC becomes the bytes AC 20.
std::string le(std::initializer_list<unsigned> units) {
  std::string out;
  for (unsigned u : units) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

TEST(Utf, ConvertsBothWaysKeepingZerosAndAstralCharacters) {
  // The length is explicit because the embedded zero would end a C string: 1+1+2+3+4 = 11 bytes.
  const std::string utf8 = std::string("a\0\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 11);
  const std::string utf16 = le({'a', 0, 0xE9, 0x20AC, 0xD83D, 0xDE00});
  EXPECT_EQ(utf8ToUtf16le(utf8), utf16);
  EXPECT_EQ(utf16leToUtf8(utf16), utf8);
}

TEST(Utf, BrokenInputBecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(utf16leToUtf8(le({0xD800, 'x'})), fffd + "x");  // lone high surrogate
  EXPECT_EQ(utf16leToUtf8(le({0xDC00})), fffd);             // lone low surrogate
  EXPECT_EQ(utf16leToUtf8(le({'a'}) + "\x01"), "a");        // trailing odd byte
  EXPECT_EQ(utf8ToUtf16le("\xFF"), le({0xFFFD}));
  EXPECT_EQ(utf8ToUtf16le("\xC0\x80"), le({0xFFFD, 0xFFFD}));              // overlong zero
  EXPECT_EQ(utf8ToUtf16le("\xED\xA0\x80"), le({0xFFFD, 0xFFFD, 0xFFFD}));  // encoded surrogate
  EXPECT_EQ(utf8ToUtf16le("\xE2\x82"), le({0xFFFD, 0xFFFD}));              // cut short
}

}  // namespace
}  // namespace luahelm::text
