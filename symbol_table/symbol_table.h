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

  // A child of the parent when it is alive; otherwise a parentless scope named simpleName.
  static std::shared_ptr<Scope> createScope(const std::weak_ptr<Scope>& parent, const std::string& simpleName);
  void addName(const std::string& name) { names.insert(name); }
  std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                          std::uint32_t options) const;

  std::shared_ptr<Scope> globalScope;
  std::shared_ptr<Scope> importScope;
  // Every identifier name of the file, plus the names of externals and named function expressions.
  std::unordered_set<std::string> names;
  // The names of the file's external declarators only.
  std::unordered_set<std::string> externalNames;
};

}  // namespace kelv::symbol_table
