/*
 * Records distinct names as one flag per atom record id plus a list in insertion order, and builds
 * the root scopes of a symbol table. Inserts not settled by the header's inline check end in
 * insertOwn, which indexes the flags by id and so needs ids from table_.
 */
#include "symbol_table/symbol_table.h"

namespace kelv::symbol_table {

NameSet::NameSet() : table_(&common::AtomTable::current()), arena_(common::Arena::currentShared()) {}

bool NameSet::insertNew(const common::Atom& name) {
  if (name.record()->table == table_ || name.empty()) return insertOwn(name);
  return insertOwn(table_->intern(name.str()));
}

bool NameSet::insert(std::string_view name) { return insertOwn(table_->intern(name)); }

bool NameSet::insertOwn(const common::Atom& own) {
  const std::uint32_t id = own.record()->id;
  if (id < added_.size() && added_[id]) return false;
  // Grows with slack: id 5000 makes 6024 flags, so ids up to 6023 need no further resize.
  if (id >= added_.size()) added_.resize(id + 1024, false);
  added_[id] = true;
  names_.push_back(own);
  return true;
}

std::size_t NameSet::count(std::string_view name) const {
  // Looks up without interning, so asking never adds a record; a known record may still be absent
  // from this set.
  const common::AtomRecord* record = table_->find(name);
  return record != nullptr && record->id < added_.size() && added_[record->id] ? 1 : 0;
}

SymbolTable::SymbolTable() {
  globalScope = createScope(nullptr, "");
  importScope = createScope(nullptr, "");
  // Both scopes start parentless, so the link is made here.
  globalScope->parent = importScope;
  globalScope->isGlobal = true;
  importScope->isImportScope = true;
}

std::shared_ptr<Scope> SymbolTable::createScope(const std::weak_ptr<Scope>& parent, const std::string& simpleName) {
  return createScope(parent.lock(), simpleName);
}

std::shared_ptr<Scope> SymbolTable::createScope(const std::shared_ptr<Scope>& parent, const std::string& simpleName) {
  if (parent) return parent->createChildScope(simpleName);
  return std::make_shared<Scope>(std::weak_ptr<Scope>(), simpleName, !simpleName.empty());
}

std::shared_ptr<Symbol> SymbolTable::lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                                     std::uint32_t options) const {
  // The qualifier picks the namespace function; without it this member would call itself
  // endlessly.
  return symbol_table::lookupQualified(from, name, options);
}

}  // namespace kelv::symbol_table
