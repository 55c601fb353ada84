#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace kelv::frontend {

// The successors of one graph node: distinct indices in increasing order, as an ordered set
// would hold them. Nearly every node has one or two successors, so those live inside the set
// and only a node with more takes heap room (an ordered set took one allocation per edge).
class DirectedGraphNodeSet {
 public:
  using value_type = std::uint64_t;
  using const_iterator = const std::uint64_t*;
  using iterator = const_iterator;

  DirectedGraphNodeSet() = default;
  DirectedGraphNodeSet(std::initializer_list<std::uint64_t> values) { insert(values.begin(), values.end()); }
  template <typename It>
  DirectedGraphNodeSet(It first, It last) {
    insert(first, last);
  }
  DirectedGraphNodeSet(const DirectedGraphNodeSet& other) { assign(other.begin(), other.size_); }
  DirectedGraphNodeSet(DirectedGraphNodeSet&& other) noexcept { take(other); }
  DirectedGraphNodeSet& operator=(const DirectedGraphNodeSet& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.begin(), other.size_);
    }
    return *this;
  }
  DirectedGraphNodeSet& operator=(DirectedGraphNodeSet&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~DirectedGraphNodeSet() { release(); }

  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t count(std::uint64_t value) const {
    const_iterator at = std::lower_bound(begin(), end(), value);
    return at != end() && *at == value ? 1 : 0;
  }

  std::pair<const_iterator, bool> insert(std::uint64_t value) {
    // Edges mostly arrive in increasing order: try the end first.
    std::uint64_t* first = data();
    std::uint64_t* at =
        size_ == 0 || first[size_ - 1] < value ? first + size_ : std::lower_bound(first, first + size_, value);
    if (at != first + size_ && *at == value) return {at, false};
    const std::size_t offset = static_cast<std::size_t>(at - first);
    if (size_ == capacity_) grow(capacity_ * 2);
    first = data();
    std::memmove(first + offset + 1, first + offset, (size_ - offset) * sizeof(std::uint64_t));
    first[offset] = value;
    ++size_;
    return {first + offset, true};
  }
  template <typename It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(static_cast<std::uint64_t>(*first));
  }
  std::size_t erase(std::uint64_t value) {
    std::uint64_t* first = data();
    std::uint64_t* at = std::lower_bound(first, first + size_, value);
    if (at == first + size_ || *at != value) return 0;
    std::memmove(at, at + 1, static_cast<std::size_t>(first + size_ - at - 1) * sizeof(std::uint64_t));
    --size_;
    return 1;
  }
  // Keeps the room taken: a cleared set is usually filled again.
  void clear() { size_ = 0; }
  void swap(DirectedGraphNodeSet& other) noexcept {
    DirectedGraphNodeSet held(std::move(other));
    other = std::move(*this);
    *this = std::move(held);
  }

  friend bool operator==(const DirectedGraphNodeSet& a, const DirectedGraphNodeSet& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const DirectedGraphNodeSet& a, const DirectedGraphNodeSet& b) { return !(a == b); }

 private:
  static constexpr std::uint32_t kInline = 2;

  bool isInline() const { return capacity_ == kInline; }
  std::uint64_t* data() { return isInline() ? inline_ : heap_; }
  const std::uint64_t* data() const { return isInline() ? inline_ : heap_; }
  void grow(std::uint32_t capacity) {
    auto* room = new std::uint64_t[capacity];
    std::memcpy(room, data(), size_ * sizeof(std::uint64_t));
    release();
    heap_ = room;
    capacity_ = capacity;
  }
  // Into an empty set; the values are sorted and distinct already.
  void assign(const std::uint64_t* values, std::uint32_t count) {
    if (count > capacity_) grow(count);
    std::memcpy(data(), values, count * sizeof(std::uint64_t));
    size_ = count;
  }
  void release() {
    if (!isInline()) delete[] heap_;
    heap_ = nullptr;
    capacity_ = kInline;
  }
  // Into a released set; leaves `other` empty and inline.
  void take(DirectedGraphNodeSet& other) {
    size_ = other.size_;
    capacity_ = other.capacity_;
    if (other.isInline()) {
      std::memcpy(inline_, other.inline_, sizeof(inline_));
    } else {
      heap_ = other.heap_;
    }
    other.heap_ = nullptr;
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  std::uint64_t* heap_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = kInline;
  std::uint64_t inline_[kInline] = {0, 0};
};

}  // namespace kelv::frontend
