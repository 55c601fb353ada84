#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kelv::common {

// A set that iterates in insertion order, so that what users see never depends on hashes.
template <typename T, typename Hash = std::hash<T>, typename Eq = std::equal_to<T>>
class InsertionOrderedSet {
 public:
  using const_iterator = typename std::vector<T>::const_iterator;

  // False when an equal element is already present (it keeps its place).
  bool insert(const T& value) {
    if (index_.count(value) != 0) return false;
    index_.emplace(value, items_.size());
    items_.push_back(value);
    return true;
  }
  bool erase(const T& value) {
    auto it = index_.find(value);
    if (it == index_.end()) return false;
    const std::size_t position = it->second;
    index_.erase(it);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    for (std::size_t i = position; i < items_.size(); ++i) index_[items_[i]] = i;
    return true;
  }
  bool contains(const T& value) const { return index_.count(value) != 0; }
  std::size_t count(const T& value) const { return index_.count(value); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() {
    items_.clear();
    index_.clear();
  }
  const T& front() const { return items_.front(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  const std::vector<T>& items() const { return items_; }

 private:
  std::vector<T> items_;
  std::unordered_map<T, std::size_t, Hash, Eq> index_;
};

}  // namespace kelv::common
