#pragma once
#include <cstdint>
#include "common/pointer_map.h"
#include "parser/ast/operators.h"

namespace kelv::parser {
struct Node;
struct MemberExpression;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// Modifier ids are the bit numbers of a modifier set; the table is the tree model's.
using parser::AbstractModifier;
using parser::FinalModifier;
using parser::ModifierId;
using parser::OverrideModifier;
using parser::OverwriteModifier;
using parser::PrivateModifier;
using parser::PropertyModifier;
using parser::ProtectedModifier;
using parser::PrototypeModifier;
using parser::PublicModifier;
using parser::StaticModifier;
using parser::VirtualModifier;

// The resolved modifiers of a declaration (written, default access and implied ones) and
// exactly those written around it.
struct Modifiers {
  std::uint64_t bits = 0;
  std::uint64_t written = 0;

  bool has(std::uint32_t id) const { return (bits >> id) & 1u; }
  bool isWritten(std::uint32_t id) const { return (written >> id) & 1u; }
};

// Turns the chain of modifier nodes around a declaration into its modifiers and keeps the
// result per node. Functions are resolved anew until type checking has finished.
class ModifiersResolver {
 public:
  static constexpr std::uint64_t kStatic = std::uint64_t{1} << StaticModifier;

  Modifiers getModifiers(const parser::Node& declaration) const;
  // Of the symbol's declaration (the first overload of a group, the setter of a pair).
  Modifiers getSymbolModifiers(const symbol_table::Symbol& symbol) const;
  bool isFinalSymbol(const symbol_table::Symbol& symbol) const;
  bool isPropertySymbol(const symbol_table::Symbol& symbol) const;
  // Whether the symbol bound to the node is a property.
  bool isPropertyNode(const parser::Node& node) const;
  // An identifier or a dotted member access naming a property.
  bool isPropertyAccess(const parser::Node& node) const;
  bool isPropertyMember(const parser::MemberExpression& member) const;

  void setTypeCheckingDone() { typeChecked = true; }

  bool typeChecked = false;

 private:
  Modifiers compute(const parser::Node& declaration) const;
  // Computes the modifiers of a declaration that answers for itself and stores them when final.
  Modifiers resolveAndKeep(const parser::Node& declaration) const;

  // The ids are below 32: a slot of the map is two words, not three.
  struct CachedModifiers {
    std::uint32_t bits = 0;
    std::uint32_t written = 0;

    static bool fits(const Modifiers& modifiers) {
      return (modifiers.bits >> 32) == 0 && (modifiers.written >> 32) == 0;
    }
    static CachedModifiers of(const Modifiers& modifiers) {
      return {static_cast<std::uint32_t>(modifiers.bits), static_cast<std::uint32_t>(modifiers.written)};
    }
    Modifiers expand() const { return {bits, written}; }
  };

  // Asked for at nearly every identifier of several passes: a flat map.
  mutable common::PointerMap<parser::Node, CachedModifiers> cache;
  // The entry read last: the passes ask for one declaration several times in a row.
  mutable const parser::Node* lastRead_ = nullptr;
  mutable CachedModifiers lastReadModifiers_;
  // The kinds of declarator or declaration stored under themselves (see forwardingBit).
  mutable std::uint8_t heldForwardingKinds_ = 0;
};

}  // namespace kelv::frontend
