#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "symbol_table/symbol.h"

namespace kelv::symbol_table {

enum LookupOptions : std::uint32_t {
  NoLookupOptions = 0,
  SkipImportScope = 1,
  MergedModules = 2,
};

// Simple name to symbol, iterated in insertion order.
class SymbolMap {
 public:
  std::shared_ptr<Symbol> find(const std::string& name) const;
  bool contains(const std::string& name) const { return index_.count(name) != 0; }
  // False when the name is already present (the existing entry stays).
  bool insert(const std::string& name, std::shared_ptr<Symbol> symbol);
  void set(const std::string& name, std::shared_ptr<Symbol> symbol);
  // False when the name is absent; the other entries keep their order.
  bool erase(const std::string& name);
  const std::vector<std::pair<std::string, std::shared_ptr<Symbol>>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::shared_ptr<Symbol>>> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// One level of lexical nesting; always owned by a shared pointer.
class Scope : public std::enable_shared_from_this<Scope> {
 public:
  Scope(std::weak_ptr<Scope> parentScope, std::string scopeName, bool named);

  static std::shared_ptr<Scope> createRoot();
  std::shared_ptr<Scope> createChildScope(const std::string& simpleName);
  void setParent(const std::shared_ptr<Scope>& newParent);

  void qualifyName(const std::string& simpleName, Symbol& symbol) const;
  void add(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol);
  std::shared_ptr<Symbol> addSymbol(const std::string& simpleName, std::uint32_t kind, NodeBase* node);
  void set(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol);
  void copyEntriesFrom(const Scope& other);
  // Withdraws a declaration that turned out not to exist (a losing parse alternative's).
  bool remove(const std::string& simpleName) { return symbols->erase(simpleName); }

  std::shared_ptr<Symbol> find(const std::string& simpleName) const;
  bool anyAncestor(const std::function<bool(Scope*)>& predicate, bool stopAtNamedOrGlobal);
  std::shared_ptr<Symbol> lookup(const std::string& name, std::uint32_t options);
  std::shared_ptr<Symbol> resolveMemberPath(const std::string& qualifiedName, std::uint32_t options) const;

  std::shared_ptr<SymbolMap> symbols;
  std::weak_ptr<Scope> parent;
  std::string name;
  bool isNamed;
  bool isGlobal = false;
  bool isImportScope = false;
  std::vector<std::shared_ptr<Scope>> children;
  MemberedSymbol* owner = nullptr;
};

// Resolves a simple or dotted name as seen from a scope; empty when nothing is found.
std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                        std::uint32_t options);

}  // namespace kelv::symbol_table
