#pragma once
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "frontend/type/kelv_type.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/nodes.h"

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class TransformationHelper;

// What an inlined body's names stand for: each mapped symbol's argument (placed at its first
// use, copied at later ones), the receiver for `this` and `super`, and the generic arguments of
// the receiver's type for retyping.
struct Substitution {
  std::unordered_map<const symbol_table::Symbol*, std::unique_ptr<parser::Expression>> arguments;
  bool replacesThis = false;
  std::unique_ptr<parser::Expression> receiver;
  // Member accesses on `this` whose member is mapped (the wrapped field of a free function).
  bool mapsThisMembers = false;
  std::shared_ptr<const SubstitutionMap> genericArguments;
};

// Replaces, below the slot (the slot's own node included), the uses the substitution maps.
void substitute(std::unique_ptr<parser::Expression>& slot, Substitution& substitution, TransformationHelper& helper);
void substituteIn(parser::Node& root, Substitution& substitution, TransformationHelper& helper);

// How often the node reads each symbol; `this` and `super` are counted under null.
std::unordered_map<const symbol_table::Symbol*, std::size_t> countUses(
    parser::Node& root, const std::unordered_set<const symbol_table::Symbol*>& symbols);

}  // namespace kelv::frontend
