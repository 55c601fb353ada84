#pragma once
// A set of output names: open addressing over texts with their hashes kept beside them, as
// the generator asks it for every candidate name it considers. Lookups only: no iteration,
// so nothing written can depend on the order of its slots.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/hashing.h"

namespace kelv::backend::js {

class NameSet {
 public:
  // True when the name was not there before.
  bool insert(std::string_view name) {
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

  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(std::string_view(*first));
  }

  bool contains(std::string_view name) const {
    if (entries_.empty()) return false;
    const std::uint64_t hash = hashOf(name);
    for (std::size_t i = hash & mask(); slots_[i] != 0; i = (i + 1) & mask()) {
      if (matches(slots_[i], hash, name)) return true;
    }
    return false;
  }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::uint64_t hash;
    std::string text;
  };

  static std::uint64_t hashOf(std::string_view name) {
    std::uint64_t hash = common::fnv1a(name);
    return hash ^ (hash >> 29);  // the low bits pick the slot: fold the high ones in
  }

  std::size_t mask() const { return slots_.size() - 1; }

  // A slot holds the entry's number from 1; 0 is an empty slot.
  bool matches(std::uint32_t slot, std::uint64_t hash, std::string_view name) const {
    const Entry& entry = entries_[slot - 1];
    return entry.hash == hash && entry.text == name;
  }

  void grow() {
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) {
      std::size_t i = entries_[n].hash & mask();
      while (slots_[i] != 0) i = (i + 1) & mask();
      slots_[i] = static_cast<std::uint32_t>(n + 1);
    }
  }

  std::vector<std::uint32_t> slots_;
  std::vector<Entry> entries_;
};

}  // namespace kelv::backend::js
