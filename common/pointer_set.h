#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/address_hash.h"

namespace kelv::common {

// A set of addresses for hot membership tests: open addressing with linear probing in one
// flat array (a test touches a slot or two, not a bucket and a list node), erasure by
// shifting the following run back. It has no iteration, so nothing can depend on its order.
// The null address is not a valid element.
template <typename Key>
class PointerSet {
 public:
  // True when the key was not there before.
  bool insert(const Key* key) {
    if (key == nullptr) return false;
    if ((size_ + 1) * 2 > slots_.size()) grow();
    if (!place(key)) return false;
    ++size_;
    return true;
  }

  bool contains(const Key* key) const { return findSlot(key) != kNone; }
  std::size_t count(const Key* key) const { return contains(key) ? 1 : 0; }

  // Returns the number of keys removed (0 or 1), like the standard sets.
  std::size_t erase(const Key* key) {
    std::size_t hole = findSlot(key);
    if (hole == kNone) return 0;
    // Moves back every later key of the run whose home slot does not lie between the hole and it.
    for (std::size_t i = (hole + 1) & mask(); slots_[i] != nullptr; i = (i + 1) & mask()) {
      const std::size_t home = indexOf(slots_[i]);
      const bool between = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (between) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = nullptr;
    --size_;
    return 1;
  }

  void clear() {
    slots_.clear();
    size_ = 0;
    shift_ = 64;
  }

  // Empties the set but keeps its slots: a set refilled to about the same size does not grow
  // through every doubling again, nor touch fresh memory.
  void clearKeepingSlots() {
    std::fill(slots_.begin(), slots_.end(), nullptr);
    size_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};

  std::size_t mask() const { return slots_.size() - 1; }

  std::size_t indexOf(const Key* key) const { return addressSlot(key, shift_); }

  std::size_t findSlot(const Key* key) const {
    if (slots_.empty() || key == nullptr) return kNone;
    for (std::size_t i = indexOf(key);; i = (i + 1) & mask()) {
      if (slots_[i] == key) return i;
      if (slots_[i] == nullptr) return kNone;
    }
  }

  bool place(const Key* key) {
    for (std::size_t i = indexOf(key);; i = (i + 1) & mask()) {
      if (slots_[i] == key) return false;
      if (slots_[i] == nullptr) {
        slots_[i] = key;
        return true;
      }
    }
  }

  void grow() {
    std::vector<const Key*> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
    slots_.assign(capacity, nullptr);
    shift_ = addressShiftFor(capacity);
    for (const Key* key : old) {
      if (key != nullptr) place(key);
    }
  }

  std::vector<const Key*> slots_;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kelv::common
