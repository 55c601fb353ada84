/*
 * Pairs a list, which holds the elements in order, with a hash index that maps each value to its
 * list node. Every insertion and removal changes both, so they hold the same values and no index
 * iterator outlives its node. Lookups go through the index, while iteration and front() read the
 * list.
 */
#pragma once
#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace kelv::common {

// A set that keeps insertion order with constant-time membership: the candidate types of a
// literal are tried and printed in the order they were found.
template <typename T, typename Hash = std::hash<T>, typename Eq = std::equal_to<T>>
class LinkedHashSet {
 public:
  using const_iterator = typename std::list<T>::const_iterator;

  LinkedHashSet() = default;
  // The index holds iterators into its own list, so a copy re-adds the elements one by one instead
  // of copying the index.
  LinkedHashSet(const LinkedHashSet& other) { *this = other; }
  LinkedHashSet(LinkedHashSet&& other) noexcept
      : elements_(std::move(other.elements_)), index_(std::move(other.index_)) {
    // A moved-from container may keep unspecified contents; clearing leaves both parts of the
    // source empty and in step.
    other.clear();
  }
  LinkedHashSet& operator=(const LinkedHashSet& other) {
    if (this == &other) return *this;
    clear();
    for (const T& element : other.elements_) addUnique(element);
    return *this;
  }
  LinkedHashSet& operator=(LinkedHashSet&& other) noexcept {
    if (this == &other) return *this;
    elements_ = std::move(other.elements_);
    index_ = std::move(other.index_);
    other.clear();
    return *this;
  }

  // False when an equal element is present; it keeps its place.
  bool insert(T&& value) {
    if (contains(value)) return false;
    elements_.push_back(std::move(value));
    // The key is copied from the list because value has just been moved from.
    index_.emplace(elements_.back(), std::prev(elements_.end()));
    return true;
  }
  bool addUnique(const T& value) {
    if (contains(value)) return false;
    elements_.push_back(value);
    index_.emplace(elements_.back(), std::prev(elements_.end()));
    return true;
  }
  bool erase(const T& value) {
    auto it = index_.find(value);
    if (it == index_.end()) return false;
    auto position = it->second;
    index_.erase(it);
    elements_.erase(position);
    return true;
  }
  bool contains(const T& value) const { return index_.count(value) != 0; }
  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  const T& front() const { return elements_.front(); }
  T popFront() {
    // The set must not be empty. The index entry goes first, since finding it needs the element's
    // value before the move.
    index_.erase(elements_.front());
    T first = std::move(elements_.front());
    elements_.pop_front();
    return first;
  }
  void clear() {
    index_.clear();
    elements_.clear();
  }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }

 private:
  std::list<T> elements_;
  std::unordered_map<T, typename std::list<T>::iterator, Hash, Eq> index_;
};

}  // namespace kelv::common
