#pragma once
// A set of output names: open addressing over texts with their hashes kept beside them, as
// the generator asks it for every candidate name it considers. Lookups only: no iteration,
// so nothing written can depend on the order of its slots.
// Names of one to three ASCII letters (every fresh name of a program up to some 140,000 of
// them) are bits in a map by their number instead: a fresh name then costs a bit test in a
// small map that stays in cache, not a hashed probe into a large table.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>


namespace kelv::backend::js {

class NameSet {
 public:
  // True when the name was not there before.
  bool insert(std::string_view name) {
    if (const std::int32_t bit = shortNumber(name); bit >= 0) return insertShort(static_cast<std::uint32_t>(bit));
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hashOf(name);
    std::size_t i = hash & mask();
    for (; slots_[i] != 0; i = (i + 1) & mask()) {
      if (matches(slots_[i], hash, name)) return false;
    }
    entries_.push_back(Entry{hash, std::string(name)});
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
    return true;
  }

  // Room for `count` more long names, so that a known batch is entered without regrowing.
  void reserve(std::size_t count) {
    entries_.reserve(entries_.size() + count);
    std::size_t slots = slots_.empty() ? 64 : slots_.size();
    while ((entries_.size() + count) * 2 > slots) slots *= 2;
    if (slots != slots_.size()) rehash(slots);
  }

  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(std::string_view(*first));
  }

  bool contains(std::string_view name) const {
    if (const std::int32_t bit = shortNumber(name); bit >= 0) {
      return !shortBits_.empty() && (shortBits_[bit >> 6] >> (bit & 63) & 1) != 0;
    }
    if (entries_.empty()) return false;
    const std::uint64_t hash = hashOf(name);
    for (std::size_t i = hash & mask(); slots_[i] != 0; i = (i + 1) & mask()) {
      if (matches(slots_[i], hash, name)) return true;
    }
    return false;
  }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  std::size_t size() const { return entries_.size() + shortCount_; }
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    std::uint64_t hash;
    std::string text;
  };

  // 52 one-letter, 52^2 two-letter and 52^3 three-letter names.
  static constexpr std::uint32_t kShortNames = 52 + 52 * 52 + 52 * 52 * 52;

  static std::int32_t letterDigit(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return 26 + (c - 'A');
    return -1;
  }

  // The number of a name of one to three letters, shorter names first; -1 for any other.
  static std::int32_t shortNumber(std::string_view name) {
    if (name.empty() || name.size() > 3) return -1;
    std::int32_t number = 0;
    for (char c : name) {
      const std::int32_t digit = letterDigit(c);
      if (digit < 0) return -1;
      number = number * 52 + digit;
    }
    static constexpr std::int32_t kFirstOfLength[] = {0, 0, 52, 52 + 52 * 52};
    return kFirstOfLength[name.size()] + number;
  }

  bool insertShort(std::uint32_t bit) {
    if (shortBits_.empty()) shortBits_.assign((kShortNames + 63) / 64, 0);
    std::uint64_t& word = shortBits_[bit >> 6];
    const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
    if (word & mask) return false;
    word |= mask;
    ++shortCount_;
    return true;
  }

  // Eight bytes a round: a name made unique by `$` signs can be hundreds of bytes long.
  static std::uint64_t hashOf(std::string_view name) {
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ULL;
    std::uint64_t hash = name.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, name.data() + i, 8);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    if (i < name.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, name.data() + i, name.size() - i);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 32;
    }
    return hash ^ (hash >> 29);  // the low bits pick the slot: fold the high ones in
  }

  std::size_t mask() const { return slots_.size() - 1; }

  // A slot holds the entry's number from 1; 0 is an empty slot.
  bool matches(std::uint32_t slot, std::uint64_t hash, std::string_view name) const {
    const Entry& entry = entries_[slot - 1];
    return entry.hash == hash && entry.text == name;
  }

  void grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

  void rehash(std::size_t slots) {
    slots_.assign(slots, 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) {
      std::size_t i = entries_[n].hash & mask();
      while (slots_[i] != 0) i = (i + 1) & mask();
      slots_[i] = static_cast<std::uint32_t>(n + 1);
    }
  }

  std::vector<std::uint32_t> slots_;
  std::vector<Entry> entries_;
  std::vector<std::uint64_t> shortBits_;  // empty until a short name is inserted
  std::size_t shortCount_ = 0;
};

}  // namespace kelv::backend::js
