#include "symbol_table/symbol_table.h"

namespace kelv::symbol_table {

SymbolTable::SymbolTable() {
  globalScope = createScope({}, "");
  importScope = createScope({}, "");
  globalScope->parent = importScope;
  globalScope->isGlobal = true;
  importScope->isImportScope = true;
}

std::shared_ptr<Scope> SymbolTable::createScope(const std::weak_ptr<Scope>& parent, const std::string& simpleName) {
  auto parentScope = parent.lock();
  if (parentScope) return parentScope->createChildScope(simpleName);
  return std::make_shared<Scope>(std::weak_ptr<Scope>(), simpleName, !simpleName.empty());
}

std::shared_ptr<Symbol> SymbolTable::lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                                     std::uint32_t options) const {
  return symbol_table::lookupQualified(from, name, options);
}

}  // namespace kelv::symbol_table
