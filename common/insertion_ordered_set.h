#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelv::common {

// A set that iterates in insertion order, so that what users see never depends on hashes.
// Most sets hold a handful of elements (an overload group, the declarations of a file): they
// are scanned, and the hash index is made only once a set outgrows a short scan.
template <typename T, typename Hash = std::hash<T>, typename Eq = std::equal_to<T>>
class InsertionOrderedSet {
 public:
  using const_iterator = typename std::vector<T>::const_iterator;

  // False when an equal element is already present (it keeps its place).
  bool insert(const T& value) {
    if (contains(value)) return false;
    items_.push_back(value);
    if (items_.size() > kLongestScan) index(items_.size() - 1);
    return true;
  }
  // Inserts each element in turn, as insert would, with the index made once for them all:
  // the sets a file's walk collects are filled at once.
  void insertAll(const std::vector<T>& values) {
    const std::size_t most = items_.size() + values.size();
    if (most <= kLongestScan) {
      for (const T& value : values) insert(value);
      return;
    }
    items_.reserve(most);
    if (slots_.empty() || most * 2 > slots_.size()) rebuild(most);
    const Eq equal;
    const std::size_t mask = slots_.size() - 1;
    for (const T& value : values) {
      std::size_t slot = slotOf(value);
      for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
        if (equal(items_[slots_[slot] - 1], value)) break;
      }
      if (slots_[slot] != 0) continue;
      items_.push_back(value);
      slots_[slot] = static_cast<std::uint32_t>(items_.size());
    }
    // Duplicates may have left a set short enough to scan, which insert keeps unindexed.
    if (items_.size() <= kLongestScan) slots_.clear();
  }
  bool erase(const T& value) {
    const std::size_t position = positionOf(value);
    if (position == items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    // Positions after the removed one moved: the index is made again.
    slots_.clear();
    if (items_.size() > kLongestScan) index(items_.size() - 1);
    return true;
  }
  bool contains(const T& value) const { return positionOf(value) != items_.size(); }
  std::size_t count(const T& value) const { return contains(value) ? 1 : 0; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    slots_.clear();
  }
  const T& front() const { return items_.front(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const std::vector<T>& items() const { return items_; }

 private:
  static constexpr std::size_t kLongestScan = 8;

  // Spreads weak hashes (addresses, small numbers) over the high bits the slot is taken from.
  std::size_t slotOf(const T& value) const {
    const std::uint64_t mixed = static_cast<std::uint64_t>(Hash{}(value)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(mixed >> shift_);
  }

  // The element's position, or the size when it is absent.
  std::size_t positionOf(const T& value) const {
    const Eq equal;
    if (slots_.empty()) {
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (equal(items_[i], value)) return i;
      }
      return items_.size();
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = slotOf(value);; slot = (slot + 1) & mask) {
      const std::uint32_t entry = slots_[slot];
      if (entry == 0) return items_.size();
      if (equal(items_[entry - 1], value)) return entry - 1;
    }
  }

  // Enters the element at the position, first making (or doubling) the index when it is due.
  void index(std::size_t position) {
    if (slots_.empty() || items_.size() * 2 > slots_.size()) {
      rebuild(items_.size());
      return;
    }
    place(position);
  }
  // The index made again with room for `count` elements, the present ones entered.
  void rebuild(std::size_t count) {
    std::size_t capacity = 32;
    shift_ = 59;
    while (capacity < count * 4) {
      capacity *= 2;
      --shift_;
    }
    slots_.assign(capacity, 0);
    for (std::size_t i = 0; i < items_.size(); ++i) place(i);
  }
  void place(std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = slotOf(items_[position]);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
  }

  std::vector<T> items_;
  // Open addressing over positions plus one; empty while the set is small enough to scan.
  std::vector<std::uint32_t> slots_;
  unsigned shift_ = 59;
};

}  // namespace kelv::common
