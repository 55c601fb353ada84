#pragma once
// The symbol classes told by kind instead of dynamic_cast, which walks the type tables and
// compares type names on every call: each membered class sets its own kind in its constructor
// (Class, Interface, Enum, Module), and no other symbol is made with one of those kinds, so the
// kind names the class. Checked against dynamic_cast in debug builds.
#include <cassert>
#include <cstdint>

#include "symbol_table/symbol.h"

namespace kelv::symbol_table {

constexpr bool isStructKind(std::uint32_t kind) { return kind == ClassKind || kind == InterfaceKind; }
constexpr bool isMemberedKind(std::uint32_t kind) {
  return isStructKind(kind) || kind == ModuleKind || kind == EnumKind;
}

// The class or interface a symbol is, or null (also for no symbol).
inline Struct* asStruct(Symbol* symbol) {
  Struct* result = symbol != nullptr && isStructKind(symbol->kind) ? static_cast<Struct*>(symbol) : nullptr;
  assert(result == dynamic_cast<Struct*>(symbol));
  return result;
}
inline const Struct* asStruct(const Symbol* symbol) { return asStruct(const_cast<Symbol*>(symbol)); }

// The module, class, interface or enumeration a symbol is, or null (also for no symbol).
inline MemberedSymbol* asMembered(Symbol* symbol) {
  MemberedSymbol* result =
      symbol != nullptr && isMemberedKind(symbol->kind) ? static_cast<MemberedSymbol*>(symbol) : nullptr;
  assert(result == dynamic_cast<MemberedSymbol*>(symbol));
  return result;
}
inline const MemberedSymbol* asMembered(const Symbol* symbol) { return asMembered(const_cast<Symbol*>(symbol)); }

// The same for a symbol held by an owning pointer: the pointer shared as that class, or null.
inline std::shared_ptr<Struct> sharedStruct(const std::shared_ptr<Symbol>& symbol) {
  return asStruct(symbol.get()) ? std::static_pointer_cast<Struct>(symbol) : nullptr;
}
template <typename T>
std::shared_ptr<T> sharedOfKind(const std::shared_ptr<Symbol>& symbol, std::uint32_t kind) {
  const bool is = symbol != nullptr && symbol->kind == kind;
  assert(is == (dynamic_cast<T*>(symbol.get()) != nullptr));
  return is ? std::static_pointer_cast<T>(symbol) : nullptr;
}
inline std::shared_ptr<Class> sharedClass(const std::shared_ptr<Symbol>& symbol) {
  return sharedOfKind<Class>(symbol, ClassKind);
}
inline std::shared_ptr<Module> sharedModule(const std::shared_ptr<Symbol>& symbol) {
  return sharedOfKind<Module>(symbol, ModuleKind);
}

}  // namespace kelv::symbol_table
