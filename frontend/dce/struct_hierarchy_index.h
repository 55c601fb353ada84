#pragma once
// The class and interface hierarchy of one usage analysis, indexed both ways, so that the
// analysis asks "what lies below this class" by walking that class's subtree instead of asking
// every candidate whether it derives from it. The answers are those of Struct::inheritsFrom:
// a class target is reached only through classes, an interface target through anything.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/pointer_set.h"

namespace kelv::symbol_table {
class Struct;
}

namespace kelv::frontend {

class StructHierarchyIndex {
 public:
  // Records `start` and everything above it, once each.
  void add(const symbol_table::Struct* start);
  // Calls `visit` once for each recorded struct that derives from `base` (never `base` itself,
  // unless the hierarchy is cyclic), in no particular order.
  template <typename Visit>
  void forEachDerived(const symbol_table::Struct* base, Visit&& visit);

  // Whether `derived` lies below `base`, as Struct::inheritsFrom answers; kept per struct.
  bool inherits(const symbol_table::Struct* derived, const symbol_table::Struct* base);

  // Structs the walks above have looked at, counted for the cost model.
  std::uint64_t steps() const { return steps_; }
  void clear();

 private:
  struct Ancestry {
    std::vector<const symbol_table::Struct*> all;
    std::vector<const symbol_table::Struct*> throughClasses;
  };
  const Ancestry& ancestryOf(const symbol_table::Struct* derived);
  static bool isInterface(const symbol_table::Struct* s);
  static bool isClass(const symbol_table::Struct* s);

  // The structs that list a struct among their bases, in the order they were recorded.
  std::unordered_map<const symbol_table::Struct*, std::vector<const symbol_table::Struct*>> derived_;
  common::PointerSet<symbol_table::Struct> recorded_;
  std::unordered_map<const symbol_table::Struct*, Ancestry> ancestry_;
  std::vector<const symbol_table::Struct*> stack_;
  common::PointerSet<symbol_table::Struct> reached_;
  std::vector<const symbol_table::Struct*> reachedList_;
  std::uint64_t steps_ = 0;
};

template <typename Visit>
void StructHierarchyIndex::forEachDerived(const symbol_table::Struct* base, Visit&& visit) {
  auto below = derived_.find(base);
  if (below == derived_.end()) return;
  // Below a class, a path goes on only through classes; below an interface, through anything.
  const bool throughClassesOnly = isClass(base);
  stack_.clear();
  stack_.push_back(base);
  while (!stack_.empty()) {
    const symbol_table::Struct* top = stack_.back();
    stack_.pop_back();
    auto children = derived_.find(top);
    if (children == derived_.end()) continue;
    for (const symbol_table::Struct* child : children->second) {
      ++steps_;
      if (!reached_.insert(child)) continue;
      reachedList_.push_back(child);
      visit(child);
      if (!throughClassesOnly || !isInterface(child)) stack_.push_back(child);
    }
  }
  // Emptied one by one: a walk costs its subtree, not the largest subtree walked before.
  for (const symbol_table::Struct* child : reachedList_) reached_.erase(child);
  reachedList_.clear();
}

}  // namespace kelv::frontend
