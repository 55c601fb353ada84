/*
 * Turns signed 32-bit numbers into base64 VLQ text, five bits to a character with the lowest group
 * first. The main routine appends to a string the caller owns, so a long run of numbers needs no
 * temporaries.
 */
#include "sourcemap/source_map.h"

namespace kelv::sourcemap {

namespace {
const std::string kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kContinuationBit = 32;
}  // namespace

char encodeBase64Digit(std::uint32_t digit) {
  if (digit >= kBase64Alphabet.size()) throw SourceMapException("Must be between 0 and 63: " + std::to_string(digit));
  return kBase64Alphabet[digit];
}

void appendBase64Vlq(std::string& text, std::int32_t value) {
  // The sign goes into the lowest bit; unsigned arithmetic keeps the extremes defined.
  const auto magnitude = static_cast<std::uint32_t>(value);
  std::uint32_t rest = value >= 0 ? magnitude << 1 : (0u - magnitude) * 2u + 1u;
  // Runs at least once, so 0 gives "A". 16 arrives here as 32 and gives "gB"; -1 arrives as 3 and
  // gives "D".
  do {
    std::uint32_t digit = rest & 31u;
    rest >>= 5;
    if (rest != 0) digit |= kContinuationBit;
    text += encodeBase64Digit(digit);
  } while (rest != 0);
}

std::string encodeBase64Vlq(std::int32_t value) {
  std::string text;
  appendBase64Vlq(text, value);
  return text;
}

}  // namespace kelv::sourcemap
