#pragma once
// A set of output names: open addressing over texts with their hashes kept beside them, as
// the generator asks it for every candidate name it considers. Lookups only: no iteration,
// so nothing written can depend on the order of its slots.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/hashing.h"

namespace kelv::backend::js {

class NameSet {
 public:
  // True when the name was not there before.
  bool insert(std::string_view name) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const std::uint64_t hash = hashOf(name);
    std::size_t i = hash & (slots_.size() - 1);
    for (; slots_[i].used; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].hash == hash && slots_[i].text == name) return false;
    }
    slots_[i] = Slot{hash, std::string(name), true};
    ++size_;
    return true;
  }

  template <typename Iterator>
  void insert(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(std::string_view(*first));
  }

  bool contains(std::string_view name) const {
    if (size_ == 0) return false;
    const std::uint64_t hash = hashOf(name);
    for (std::size_t i = hash & (slots_.size() - 1); slots_[i].used; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].hash == hash && slots_[i].text == name) return true;
    }
    return false;
  }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::string text;
    bool used = false;
  };

  static std::uint64_t hashOf(std::string_view name) {
    std::uint64_t hash = common::fnv1a(name);
    return hash ^ (hash >> 29);  // the low bits pick the slot: fold the high ones in
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (Slot& slot : old) {
      if (!slot.used) continue;
      std::size_t i = slot.hash & (slots_.size() - 1);
      while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = std::move(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace kelv::backend::js
