#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "symbol_table/scope.h"

namespace kelv::symbol_table {

// Distinct names in the order first added. Names are atoms of the table current when the set is
// made (one bit per record tells what is in); a text or an atom of another table is interned
// there first. Every identifier of a file passes through: no string is copied and no node is
// allocated per name.
class NameSet {
 public:
  NameSet();

  // False when the name is already in. Inline for a name of the set's table that is in already,
  // which is what most identifiers of a file are.
  bool insert(const common::Atom& name) {
    const common::AtomRecord* record = name.record();
    if (record->table == table_ && record->id < added_.size() && added_[record->id]) return false;
    return insertNew(name);
  }
  bool insert(std::string_view name);
  bool insert(const std::string& name) { return insert(std::string_view(name)); }
  bool insert(const char* name) { return insert(std::string_view(name)); }
  std::size_t count(std::string_view name) const;
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  std::vector<common::Atom>::const_iterator begin() const { return names_.begin(); }
  std::vector<common::Atom>::const_iterator end() const { return names_.end(); }
  // Forgets every name and gives back the storage.
  void clear() {
    std::vector<common::Atom>().swap(names_);
    std::vector<bool>().swap(added_);
  }

 private:
  bool insertNew(const common::Atom& name);
  bool insertOwn(const common::Atom& own);

  std::vector<common::Atom> names_;
  std::vector<bool> added_;  // by record number
  common::AtomTable* table_;
  // Keeps the table's arena, as symbol maps do.
  std::shared_ptr<common::Arena> arena_;
};

// The scopes and names of one source file.
class SymbolTable {
 public:
  SymbolTable();

  // A child of the parent when it is alive; otherwise a parentless scope named simpleName.
  static std::shared_ptr<Scope> createScope(const std::weak_ptr<Scope>& parent, const std::string& simpleName);
  // The same for a parent already held: no weak handle to make and lock.
  static std::shared_ptr<Scope> createScope(const std::shared_ptr<Scope>& parent, const std::string& simpleName);
  void addName(const common::Atom& name) { names.insert(name); }
  void addName(const std::string& name) { names.insert(name); }
  std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                          std::uint32_t options) const;

  std::shared_ptr<Scope> globalScope;
  std::shared_ptr<Scope> importScope;
  // Every identifier name of the file, plus the names of externals and named function expressions,
  // while the table is built: emptied once it is, since nothing reads them later and each file's
  // set is sized by the compilation's distinct names.
  NameSet names;
  // The names of the file's external declarators only.
  std::unordered_set<std::string> externalNames;
};

}  // namespace kelv::symbol_table
