/*
 * Converts the engine's string bytes to well-formed UTF-8 in one forward pass. The decoder reads
 * one sequence at a time and lets encoded surrogates through, because the loop must see them to
 * find pairs; the loop then joins, replaces or copies. Each round consumes at least one byte, so
 * the loop ends on any input.
 */
#include "compiler/utf8_output.h"

#include <cstdint>

namespace kelv::compiler {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The code point of the sequence at `at` and its length in bytes; length 0 for a byte that
// starts no sequence of the right form (overlong forms included).
struct Decoded {
  std::uint32_t codePoint = 0;
  std::size_t length = 0;
};

// The lead byte is read untested, so `at` must be below the length. Each continuation byte adds
// six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
Decoded decodeAt(const unsigned char* s, std::size_t at, std::size_t length) {
  const unsigned char lead = s[at];
  if (lead < 0x80) return {lead, 1};
  std::size_t count = 0;
  std::uint32_t value = 0;
  std::uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    count = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {};
  }
  // Refuses a sequence cut off by the end of the text before its absent bytes are read.
  if (at + count > length) return {};
  for (std::size_t i = 1; i < count; ++i) {
    if ((s[at + i] & 0xC0) != 0x80) return {};
    value = (value << 6) | (s[at + i] & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (value < minimum || value > 0x10FFFF) return {};
  return {value, count};
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isHighSurrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t cp) { return cp >= 0xDC00 && cp <= 0xDFFF; }

}  // namespace

std::string cesu8ToUtf8(const char* text, std::size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(length);
  std::size_t at = 0;
  while (at < length) {
    // Most output is ASCII: copy it without decoding.
    if (s[at] < 0x80) {
      out += static_cast<char>(s[at++]);
      continue;
    }
    const Decoded first = decodeAt(s, at, length);
    if (first.length == 0) {
      out += kReplacement;
      // Skips the one bad byte only, so that a valid sequence right behind it is still found.
      ++at;
      continue;
    }
    if (isHighSurrogate(first.codePoint) && at + first.length < length) {
      const Decoded second = decodeAt(s, at + first.length, length);
      if (second.length != 0 && isLowSurrogate(second.codePoint)) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(out, 0x10000 + ((first.codePoint - 0xD800) << 10) + (second.codePoint - 0xDC00));
        at += first.length + second.length;
        continue;
      }
    }
    if (isHighSurrogate(first.codePoint) || isLowSurrogate(first.codePoint)) {
      out += kReplacement;
    } else {
      out.append(text + at, first.length);
    }
    at += first.length;
  }
  return out;
}

}  // namespace kelv::compiler
