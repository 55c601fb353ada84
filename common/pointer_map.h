#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/address_hash.h"

namespace kelv::common {

// A map from addresses to small values for hot lookups: open addressing in one flat array,
// so that a lookup touches one slot rather than a bucket and a list node. It has no erase and
// no iteration (nothing can depend on its order). The null address is not a valid key.
template <typename Key, typename Value>
class PointerMap {
 public:
  const Value* find(const Key* key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = indexOf(key);; i = (i + 1) & mask()) {
      const Slot& slot = slots_[i];
      if (slot.key == key) return &slot.value;
      if (slot.key == nullptr) return nullptr;
    }
  }

  // Keeps the value already stored under the key, like the standard maps' emplace.
  void emplace(const Key* key, const Value& value) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    if (place(key, value)) ++size_;
  }

  std::size_t size() const { return size_; }

  // Empties the map but keeps its slots, for a map refilled many times to about the same size.
  void clearKeepingSlots() {
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }

 private:
  struct Slot {
    const Key* key = nullptr;
    Value value{};
  };

  std::size_t mask() const { return slots_.size() - 1; }

  std::size_t indexOf(const Key* key) const { return addressSlot(key, shift_); }

  bool place(const Key* key, const Value& value) {
    for (std::size_t i = indexOf(key);; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.key == key) return false;
      if (slot.key == nullptr) {
        slot.key = key;
        slot.value = value;
        return true;
      }
    }
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t capacity = old.empty() ? 64 : old.size() * 2;
    slots_.assign(capacity, Slot{});
    shift_ = addressShiftFor(capacity);
    for (const Slot& slot : old) {
      if (slot.key != nullptr) place(slot.key, slot.value);
    }
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kelv::common
