#pragma once
#include <memory>
#include <string>
#include <unordered_set>

#include "symbol_table/scope.h"

namespace kelv::symbol_table {

// The scopes and names of one source file.
class SymbolTable {
 public:
  SymbolTable();

  std::shared_ptr<Scope> createScope(const std::weak_ptr<Scope>& parent, const std::string& simpleName);
  void addName(const std::string& name) { names.insert(name); }
  std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                          std::uint32_t options) const;

  std::shared_ptr<Scope> globalScope;
  std::shared_ptr<Scope> importScope;
  std::unordered_set<std::string> names;
  // Every external declarator of the file.
  std::unordered_set<std::string> externalNames;
};

}  // namespace kelv::symbol_table
