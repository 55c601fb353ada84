#pragma once
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "frontend/type/kelv_type.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class TransformationHelper;

// The argument of each mapped symbol. A substitution maps a function's few parameters and is
// made for every inlined call: a short list scanned in place costs less than a hash table.
class SymbolArguments {
 public:
  // The argument slot of the symbol, added empty when the symbol is not mapped yet.
  std::unique_ptr<parser::Expression>& operator[](const symbol_table::Symbol* symbol) {
    if (auto* found = find(symbol)) return *found;
    entries_.emplace_back(symbol, nullptr);
    return entries_.back().second;
  }
  std::unique_ptr<parser::Expression>* find(const symbol_table::Symbol* symbol) {
    for (auto& entry : entries_) {
      if (entry.first == symbol) return &entry.second;
    }
    return nullptr;
  }
  bool contains(const symbol_table::Symbol* symbol) const {
    for (const auto& entry : entries_) {
      if (entry.first == symbol) return true;
    }
    return false;
  }
  void reserve(std::size_t count) { entries_.reserve(count); }

 private:
  std::vector<std::pair<const symbol_table::Symbol*, std::unique_ptr<parser::Expression>>> entries_;
};

// What an inlined body's names stand for: each mapped symbol's argument (placed at its first
// use, copied at later ones), the receiver for `this` and `super`, and the generic arguments of
// the receiver's type for retyping.
struct Substitution {
  SymbolArguments arguments;
  bool replacesThis = false;
  std::unique_ptr<parser::Expression> receiver;
  // Member accesses on `this` whose member is mapped (the wrapped field of a free function).
  bool mapsThisMembers = false;
  std::shared_ptr<const SubstitutionMap> genericArguments;
};

// Replaces, below the slot (the slot's own node included), the uses the substitution maps.
void substitute(std::unique_ptr<parser::Expression>& slot, Substitution& substitution, TransformationHelper& helper);
void substituteIn(parser::Node& root, Substitution& substitution, TransformationHelper& helper);

// How often a node reads each of the symbols asked for (in their order) and `this` or `super`.
struct UseCounts {
  std::vector<std::size_t> ofSymbols;
  std::size_t ofThis = 0;
};
UseCounts countUses(parser::Node& root, const std::vector<std::shared_ptr<symbol_table::Symbol>>& symbols);

}  // namespace kelv::frontend
