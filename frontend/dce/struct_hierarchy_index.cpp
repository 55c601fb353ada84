/*
 * Records base-to-derived edges and answers ancestry questions from cached lists. add fills
 * derived_, which forEachDerived walks downwards, while inherits climbs from the struct itself and
 * needs no earlier add. Both add and forEachDerived work on stack_, so a visit callback must not
 * call either of them on the same index.
 */
#include "frontend/dce/struct_hierarchy_index.h"

#include <algorithm>

#include "symbol_table/symbol.h"

namespace kelv::frontend {

bool StructHierarchyIndex::isInterface(const symbol_table::Struct* s) { return s->kind == symbol_table::InterfaceKind; }

bool StructHierarchyIndex::isClass(const symbol_table::Struct* s) { return s->kind == symbol_table::ClassKind; }

// A struct's edges are written when it first enters recorded_, which also ends the walk on a
// cycle. With D below B and B below A, add(D) stores D under B and B under A; a later add(E) with
// E below B only stores E under B.
void StructHierarchyIndex::add(const symbol_table::Struct* start) {
  if (!start || !recorded_.insert(start)) return;
  stack_.clear();
  stack_.push_back(start);
  while (!stack_.empty()) {
    const symbol_table::Struct* top = stack_.back();
    stack_.pop_back();
    for (const symbol_table::Struct* base : top->bases) {
      // A struct listed as its own base leads nowhere (as in the hierarchy walk).
      if (!base || base == top) continue;
      derived_[base].push_back(top);
      if (recorded_.insert(base)) stack_.push_back(base);
    }
  }
}

// The lists are built on the first request and kept until clear, so a change to a struct's bases
// after that goes unnoticed.
const StructHierarchyIndex::Ancestry& StructHierarchyIndex::ancestryOf(const symbol_table::Struct* derived) {
  auto [slot, fresh] = ancestry_.try_emplace(derived);
  if (!fresh) return slot->second;
  Ancestry& ancestry = slot->second;
  symbol_table::visitStructHierarchy(derived, symbol_table::NoWalkOptions,
                                     [&](const symbol_table::Struct* s, const symbol_table::Struct::VisitInfo&) {
                                       ancestry.all.push_back(s);
                                       return common::OnVisitRes::Continue;
                                     });
  // A class never lies below an interface: the walk for a class target does not enter one.
  symbol_table::visitStructHierarchy(derived, symbol_table::NoWalkOptions,
                                     [&](const symbol_table::Struct* s, const symbol_table::Struct::VisitInfo&) {
                                       ancestry.throughClasses.push_back(s);
                                       return isInterface(s) ? common::OnVisitRes::Skip : common::OnVisitRes::Continue;
                                     });
  return ancestry;
}

bool StructHierarchyIndex::inherits(const symbol_table::Struct* derived, const symbol_table::Struct* base) {
  if (!derived || !base) return false;
  const Ancestry& ancestry = ancestryOf(derived);
  const auto& above = isClass(base) ? ancestry.throughClasses : ancestry.all;
  // The whole list is charged wherever the search stops: a match on the first of 5 entries still
  // adds 5.
  steps_ += above.size();
  return std::find(above.begin(), above.end(), base) != above.end();
}

void StructHierarchyIndex::clear() {
  derived_.clear();
  recorded_.clear();
  ancestry_.clear();
  steps_ = 0;
}

}  // namespace kelv::frontend
