#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelv::parser {

// The keywords with their KeywordClass bits and, for the modifiers, their codes, found from
// the bytes of a word: one probe of a small open table, with the word's bytes kept in place.
// The scanner asks it of every word it reads, the modifier chains of every modifier taken.
class KeywordTable {
 public:
  static const KeywordTable& instance();

  // The KeywordClass bits of the word; 0 for a word that is no keyword.
  std::uint8_t classesOf(const char* text, std::size_t size) const {
    const Entry* entry = find(text, size);
    return entry ? entry->classes : 0;
  }
  // The modifier code of a modifier keyword; kNoModifier for any other word.
  static constexpr std::uint32_t kNoModifier = ~std::uint32_t{0};
  std::uint32_t modifierOf(const char* text, std::size_t size) const {
    const Entry* entry = find(text, size);
    return entry && entry->modifier != kNoEntryModifier ? entry->modifier : kNoModifier;
  }

 private:
  static constexpr std::size_t kLongest = 13;
  // A power of two, over ten times the keywords: most words that are none meet a free slot.
  static constexpr std::size_t kSlots = 1024;
  static constexpr std::uint8_t kNoEntryModifier = 0xff;
  struct Entry {
    std::uint8_t size = 0;  // 0 for a free slot
    std::uint8_t classes = 0;
    std::uint8_t modifier = kNoEntryModifier;
    char text[kLongest] = {};
  };

  KeywordTable();
  static std::size_t slotOf(const char* text, std::size_t size) {
    const auto first = static_cast<unsigned char>(text[0]);
    const auto last = static_cast<unsigned char>(text[size - 1]);
    return (size * 131 + first * 31 + last) & (kSlots - 1);
  }
  // Inline: asked once per word scanned.
  const Entry* find(const char* text, std::size_t size) const {
    if (size == 0 || size > kLongest) return nullptr;
    for (std::size_t i = slotOf(text, size);; i = (i + 1) & (kSlots - 1)) {
      const Entry& entry = entries_[i];
      if (entry.size == 0) return nullptr;
      if (entry.size == size && std::memcmp(entry.text, text, size) == 0) return &entry;
    }
  }

  std::array<Entry, kSlots> entries_;
};

}  // namespace kelv::parser
