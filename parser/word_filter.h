#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelv::parser {

// A set of words as 1,024 bits keyed by length and first and last byte, in front of an exact
// look-up: "surely not" (most words asked about) comes without hashing, "maybe" may be wrong.
class WordFilter {
 public:
  void add(const char* text, std::size_t size) {
    const std::size_t b = bit(text, size);
    bits_[b / 64] |= std::uint64_t{1} << (b % 64);
  }
  bool mayContain(const char* text, std::size_t size) const {
    const std::size_t b = bit(text, size);
    return (bits_[b / 64] >> (b % 64)) & 1;
  }

 private:
  static std::size_t bit(const char* text, std::size_t size) {
    if (size == 0) return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    const auto last = static_cast<unsigned char>(text[size - 1]);
    return (size * 131 + first * 31 + last) % (16 * 64);
  }

  std::array<std::uint64_t, 16> bits_{};
};

}  // namespace kelv::parser
