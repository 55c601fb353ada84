#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/arena.h"
#include "common/atom.h"
#include "symbol_table/scope_handle.h"
#include "symbol_table/symbol.h"

namespace kelv::symbol_table {

enum LookupOptions : std::uint32_t {
  NoLookupOptions = 0,
  SkipImportScope = 1,
  MergedModules = 2,
};

// Simple name to symbol, iterated in insertion order. Keys are atoms of one table (the
// current one when the map is made): looking up an atom of that table compares records,
// a text or an atom of another table is first found in it.
class SymbolMap {
 public:
  SymbolMap();
  SymbolMap(const SymbolMap& other);
  SymbolMap& operator=(const SymbolMap& other);
  ~SymbolMap();

  std::shared_ptr<Symbol> find(const common::Atom& name) const;
  // The stored symbol of the name, read in place (valid until the map changes); null when absent.
  const std::shared_ptr<Symbol>* slotOf(const common::Atom& name) const;
  std::shared_ptr<Symbol> find(const std::string& name) const { return find(std::string_view(name)); }
  std::shared_ptr<Symbol> find(const char* name) const { return find(std::string_view(name)); }
  std::shared_ptr<Symbol> find(std::string_view name) const;
  template <typename Name>
  bool contains(const Name& name) const {
    return find(name) != nullptr;
  }
  // False when the name is already present (the existing entry stays).
  bool insert(const common::Atom& name, std::shared_ptr<Symbol> symbol);
  bool insert(const std::string& name, std::shared_ptr<Symbol> symbol) {
    return insert(key(std::string_view(name)), std::move(symbol));
  }
  bool insert(const char* name, std::shared_ptr<Symbol> symbol) {
    return insert(key(std::string_view(name)), std::move(symbol));
  }
  void set(const common::Atom& name, std::shared_ptr<Symbol> symbol);
  void set(const std::string& name, std::shared_ptr<Symbol> symbol) {
    set(key(std::string_view(name)), std::move(symbol));
  }
  void set(const char* name, std::shared_ptr<Symbol> symbol) { set(key(std::string_view(name)), std::move(symbol)); }
  // False when the name is absent; the other entries keep their order.
  bool erase(std::string_view name);
  const std::vector<std::pair<common::Atom, std::shared_ptr<Symbol>>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  // The filter bit of a name, the same for every map: a walk over many scopes takes it once, and
  // passes by each map that cannot hold the name in one test.
  static std::uint64_t filterBitOf(const common::Atom& name) { return filterBit(name.hash()); }
  bool mayHoldBit(std::uint64_t bit) const { return (keyFilter_ & bit) != 0; }

 private:
  // The atom of this map's table for the text.
  common::Atom key(std::string_view text) const { return table().intern(text); }
  common::Atom key(const common::Atom& atom) const {
    return atom.record()->table == &table() || atom.empty() ? atom : table().intern(atom.str());
  }
  const common::AtomRecord* recordOf(std::string_view text) const { return table().find(text); }
  // The table of the arena current when the map was made (made with the map).
  common::AtomTable& table() const { return arena_->atoms(); }
  // One bit per key, chosen by the high bits of the text's hash (the same in every table): most
  // lookups walk scopes that lack the name, and the filter answers those without a scan.
  static std::uint64_t filterBit(std::uint64_t hash) { return std::uint64_t{1} << (hash >> 58); }
  bool mayHold(std::uint64_t hash) const { return (keyFilter_ & filterBit(hash)) != 0; }
  std::size_t indexOf(const common::AtomRecord* record) const;
  void addToIndex(std::size_t entry);

  std::vector<std::pair<common::Atom, std::shared_ptr<Symbol>>> entries_;
  // Open addressing over entry numbers plus one, made once the map outgrows a short scan: most
  // maps (a block's) never do, and then pay a word for it rather than a vector.
  std::unique_ptr<std::vector<std::uint32_t>> index_;
  std::uint64_t keyFilter_ = 0;
  // The arena whose table holds the keys, kept alive by the map (the process's fallback arena,
  // which never goes, without an owner): the table is reached through it rather than by a
  // pointer of its own, which makes a scope fit the allocator's next smaller size.
  std::shared_ptr<common::Arena> arena_;
};

// A simple or dotted name with its first component interned, to be looked up from many scopes.
// Views the text: it must outlive the name.
class QualifiedName {
 public:
  explicit QualifiedName(std::string_view name);
  explicit QualifiedName(const char* name) : QualifiedName(std::string_view(name)) {}
  // A simple name keeps its atom.
  explicit QualifiedName(const common::Atom& name);
  // The components after the head, interned on first use.
  const std::vector<common::Atom>& rest() const;

  std::string_view text;
  std::size_t dot;  // ends the head; npos for a simple name
  common::Atom head;

 private:
  mutable std::vector<common::Atom> rest_;
  mutable bool restInterned_ = false;
};

class Scope;

// A scope's view of its own symbol map: the map lives inside the scope, so the pointer owns
// nothing and takes one word where a shared pointer would take two.
class SymbolMapRef {
 public:
  explicit SymbolMapRef(SymbolMap* map) : map_(map) {}
  SymbolMap* operator->() const { return map_; }
  SymbolMap& operator*() const { return *map_; }
  SymbolMap* get() const { return map_; }
  explicit operator bool() const { return map_ != nullptr; }

 private:
  SymbolMap* map_;
};

// Counts, per thread, the changes that can alter what a lookup answers (entries of symbol maps,
// bases of structs, parents of scopes): a cache of lookups made while it stays the same holds.
std::uint64_t lookupGeneration();
void noteLookupChange();

// A scope's enclosing scope, held weakly (the tree owns scopes from the root down). Its address
// is kept beside it so that a lookup walks up without taking a reference at every step.
class ParentLink {
 public:
  ParentLink() = default;
  ParentLink(std::weak_ptr<Scope> scope) : weak_(std::move(scope)), raw_(weak_.lock().get()) {}  // NOLINT
  // A parent known to be alive, by its address beside the weak reference.
  ParentLink(std::weak_ptr<Scope> scope, Scope* alive) : weak_(std::move(scope)), raw_(alive) {}
  ParentLink& operator=(const std::shared_ptr<Scope>& scope) {
    noteLookupChange();
    weak_ = scope;
    raw_ = scope.get();
    return *this;
  }
  ParentLink& operator=(const std::weak_ptr<Scope>& scope) { return *this = scope.lock(); }

  std::shared_ptr<Scope> lock() const { return weak_.lock(); }
  bool expired() const { return weak_.expired(); }
  // The parent while it is alive, else null.
  Scope* get() const { return weak_.expired() ? nullptr : raw_; }

 private:
  std::weak_ptr<Scope> weak_;
  Scope* raw_ = nullptr;
};

// One level of lexical nesting; always owned by a shared pointer.
class Scope : public std::enable_shared_from_this<Scope> {
 public:
  Scope(std::weak_ptr<Scope> parentScope, const std::string& scopeName, bool named);
  // Takes the name as it is: an unnamed child shares its parent's.
  struct SharedName {};
  Scope(ParentLink parentScope, common::Atom scopeName, bool named, SharedName);
  // Another scope with the same parent and a copy of the entries, in no list and owning no
  // children; its map is its own.
  Scope(const Scope& other);
  Scope& operator=(const Scope&) = delete;
  ~Scope();

  static std::shared_ptr<Scope> createRoot();
  std::shared_ptr<Scope> createChildScope(const std::string& simpleName);
  void setParent(const std::shared_ptr<Scope>& newParent);

  void qualifyName(const std::string& simpleName, Symbol& symbol) const;
  void add(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol);
  void add(const common::Atom& simpleName, const std::shared_ptr<Symbol>& symbol);
  void add(const char* simpleName, const std::shared_ptr<Symbol>& symbol) { add(std::string(simpleName), symbol); }
  std::shared_ptr<Symbol> addSymbol(const std::string& simpleName, std::uint32_t kind, NodeBase* node);
  std::shared_ptr<Symbol> addSymbol(const common::Atom& simpleName, std::uint32_t kind, NodeBase* node);
  std::shared_ptr<Symbol> addSymbol(const char* simpleName, std::uint32_t kind, NodeBase* node) {
    return addSymbol(std::string(simpleName), kind, node);
  }
  void set(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol);
  void set(const common::Atom& simpleName, const std::shared_ptr<Symbol>& symbol);
  void set(const char* simpleName, const std::shared_ptr<Symbol>& symbol) { set(std::string(simpleName), symbol); }
  void copyEntriesFrom(const Scope& other);
  // Withdraws a declaration that turned out not to exist (a losing parse alternative's).
  bool remove(const std::string& simpleName) { return symbols->erase(simpleName); }

  std::shared_ptr<Symbol> find(const std::string& simpleName) const { return symbols->find(simpleName); }
  std::shared_ptr<Symbol> find(const common::Atom& simpleName) const { return symbols->find(simpleName); }
  std::shared_ptr<Symbol> find(const char* simpleName) const { return symbols->find(simpleName); }
  bool anyAncestor(const std::function<bool(Scope*)>& predicate, bool stopAtNamedOrGlobal);
  std::shared_ptr<Symbol> lookup(const std::string& name, std::uint32_t options);
  std::shared_ptr<Symbol> resolveMemberPath(std::string_view qualifiedName, std::uint32_t options) const;
  std::shared_ptr<Symbol> resolveMemberPath(const QualifiedName& qualifiedName, std::uint32_t options) const;

  // Points at the scope's own map (one allocation for both), valid while the scope lives.
  SymbolMapRef symbols;
  ParentLink parent;
  // Interned: the many block scopes of a function share the one name of their named scope.
  common::Atom name;
  bool isNamed;
  bool isGlobal = false;
  bool isImportScope = false;

 private:
  friend std::uint32_t retainAnchorOf(const std::shared_ptr<Scope>& scope);

  // The anchor the nodes' handles share, made by the first of them; a copy of the scope is
  // another scope and makes its own.
  struct AnchorSlot {
    AnchorSlot() = default;
    AnchorSlot(const AnchorSlot&) {}
    AnchorSlot& operator=(const AnchorSlot&) { return *this; }
    std::atomic<std::uint32_t> anchor{0};
  };

  // Whether a parent's list holds the scope (through the sibling before it, or as its first).
  // A copy of a scope is in no list.
  struct ListedFlag {
    ListedFlag() = default;
    ListedFlag(const ListedFlag&) {}
    ListedFlag& operator=(const ListedFlag&) { return *this; }
    bool value = false;
  };

  // Beside the flags, in what would be padding: a scope is paid once per block of a program.
  ListedFlag listed_;
  AnchorSlot anchor_;

 public:
  MemberedSymbol* owner = nullptr;

  // The scopes this one owns: those made in it in order, then those given it as a new parent.
  // Made on demand; the compiler itself never reads them.
  std::vector<std::shared_ptr<Scope>> children() const;

 private:
  // The tree owns its scopes from the root down, through a list threaded through the children:
  // making a child allocates nothing beyond the child. A copy of a scope is in no list and owns
  // no children.
  struct ChildList {
    ChildList() = default;
    ChildList(const ChildList&) {}
    ChildList& operator=(const ChildList&) { return *this; }
    std::shared_ptr<Scope> first;
    Scope* last = nullptr;
    // Scopes moved here from a parent that still lists them (rare).
    std::unique_ptr<std::vector<std::shared_ptr<Scope>>> adopted;
  };
  struct SiblingLink {
    SiblingLink() = default;
    SiblingLink(const SiblingLink&) {}
    SiblingLink& operator=(const SiblingLink&) { return *this; }
    std::shared_ptr<Scope> next;
  };
  void appendChild(const std::shared_ptr<Scope>& child);

  ChildList children_;
  SiblingLink sibling_;
  SymbolMap ownSymbols_;
};

// Resolves a simple or dotted name as seen from a scope; empty when nothing is found.
// `headScope`, when given, is set to the scope the first component was found in.
std::shared_ptr<Symbol> lookupQualified(const Scope* from, const QualifiedName& name, std::uint32_t options,
                                        const Scope** headScope = nullptr);
std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                        std::uint32_t options);
// The rest of such a lookup: what the name denotes given what its first component denotes.
std::shared_ptr<Symbol> lookupQualifiedRest(const std::shared_ptr<Symbol>& head, const QualifiedName& name,
                                            std::uint32_t options);
// The same for a name already interned; a dotted name goes the way of the text.
std::shared_ptr<Symbol> lookupQualified(const Scope* from, const common::Atom& name, std::uint32_t options);
inline std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const common::Atom& name,
                                               std::uint32_t options) {
  return lookupQualified(from.get(), name, options);
}
inline std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const char* name,
                                               std::uint32_t options) {
  return lookupQualified(from, std::string(name), options);
}

// The members getAllMembers(1) lists, in its order, without making the list: for the walks
// that keep none of them (one per class of the program).
template <typename Visit>
void forEachMember(const MemberedSymbol& symbol, Visit&& visit) {
  if (!symbol.memberScope) return;
  for (const auto& entry : symbol.memberScope->symbols->entries()) {
    const std::shared_ptr<Symbol>& member = entry.second;
    if (member->kind != OverloadedKind) {
      visit(member);
      continue;
    }
    for (const auto& overload : getOverloadSetDirect(*member)) visit(overload);
  }
}

}  // namespace kelv::symbol_table
