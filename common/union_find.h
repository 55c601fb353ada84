/*
 * Groups values into disjoint sets and tells whether two of them share one. The template gives
 * each distinct value a dense index, and the base links these indices into trees whose root stands
 * for the set. Indices hold until clear(), which restarts them at 0.
 */
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kelv::frontend {

// Disjoint sets of dense indices: union by rank, no path compression.
class UnionFindBase {
 public:
  // A root is its own parent; rank is read only at roots and bounds the tree's height.
  struct Element {
    std::uint64_t parent;
    std::uint64_t rank;
  };

  virtual ~UnionFindBase() = default;
  virtual void clear() { elements.clear(); }

  std::uint64_t add() {
    const std::uint64_t index = elements.size();
    elements.push_back({index, 0});
    return index;
  }
  // x must be an index that add() returned; the range is not checked.
  std::uint64_t root(std::uint64_t x) const {
    while (elements[x].parent != x) x = elements[x].parent;
    return x;
  }
  bool sameSet(std::uint64_t a, std::uint64_t b) const { return root(a) == root(b); }
  // On a tie the second argument's root becomes the root of the union.
  void unite(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t ra = root(a);
    const std::uint64_t rb = root(b);
    // Without this return the tie branch would raise a root's rank for joining itself.
    if (ra == rb) return;
    if (elements[ra].rank < elements[rb].rank) {
      elements[ra].parent = rb;
    } else if (elements[ra].rank > elements[rb].rank) {
      elements[rb].parent = ra;
    } else {
      elements[ra].parent = rb;
      // On fresh elements, unite(0, 1) makes 1 the root with rank 1; unite(1, 2) then hangs 2
      // under 1 and leaves the rank at 1.
      ++elements[rb].rank;
    }
  }

  std::vector<Element> elements;
};

// values[i] has index i only while elements come in through indexOfValue; a bare add() would shift
// the two apart.
template <typename T, typename Hash = std::hash<T>>
class UnionFind : public UnionFindBase {
 public:
  void clear() override {
    UnionFindBase::clear();
    values.clear();
    indexOf.clear();
  }

  std::uint64_t indexOfValue(const T& value) {
    auto it = indexOf.find(value);
    if (it != indexOf.end()) return it->second;
    const std::uint64_t index = add();
    values.push_back(value);
    indexOf.emplace(value, index);
    return index;
  }
  void uniteValues(const T& a, const T& b) {
    const std::uint64_t ia = indexOfValue(a);
    const std::uint64_t ib = indexOfValue(b);
    unite(ia, ib);
  }
  // False when either value was never added; adds nothing.
  bool sameSetValues(const T& a, const T& b) const {
    auto ia = indexOf.find(a);
    auto ib = indexOf.find(b);
    if (ia == indexOf.end() || ib == indexOf.end()) return false;
    return sameSet(ia->second, ib->second);
  }

  std::vector<T> values;
  std::unordered_map<T, std::uint64_t, Hash> indexOf;
};

}  // namespace kelv::frontend
