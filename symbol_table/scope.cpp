/*
 * Implements nested scopes, the symbol maps they hold and the lookup of simple and dotted names
 * through them. A map keeps its entries in insertion order and finds them by the identity of their
 * interned name record, with a bit filter in front and a hash index once it grows. A lookup climbs
 * the parents until the first component is found, then descends through members for the rest.
 * Inserting, replacing and erasing entries advance a per-thread generation counter.
 */
#include "symbol_table/scope.h"

#include "common/string_utils.h"

namespace kelv::symbol_table {

namespace {

// Up to this many entries a map is searched by walking its list; the ninth entry brings the hash
// index.
constexpr std::size_t kLongestScan = 8;

thread_local std::uint64_t generation = 0;

// "outer.inner" built in place: one allocation at most.
void assignDotted(std::string& target, const std::string& outer, const std::string& inner) {
  target.reserve(outer.size() + 1 + inner.size());
  target.assign(outer);
  target.push_back('.');
  target.append(inner);
}

}  // namespace

std::uint64_t lookupGeneration() { return generation; }
void noteLookupChange() { ++generation; }

namespace {
std::shared_ptr<common::Arena> currentArenaOfMap() {
  const std::shared_ptr<common::Arena>& shared = common::Arena::currentShared();
  // Without a shared arena the pointer is built on an empty owner: it refers to the current arena
  // but does not keep it alive, so that arena must outlast the map.
  std::shared_ptr<common::Arena> arena =
      shared ? shared : std::shared_ptr<common::Arena>(shared, &common::Arena::current());
  arena->atoms();  // made with the map, which takes its keys from it
  return arena;
}
}  // namespace

SymbolMap::SymbolMap() : arena_(currentArenaOfMap()) {}

// The index holds entry numbers, not addresses, so its copy fits the copied entries as it stands.
SymbolMap::SymbolMap(const SymbolMap& other)
    : entries_(other.entries_),
      index_(other.index_ ? std::make_unique<std::vector<std::uint32_t>>(*other.index_) : nullptr),
      keyFilter_(other.keyFilter_),
      arena_(other.arena_) {}

SymbolMap& SymbolMap::operator=(const SymbolMap& other) {
  // The copy is complete before this map is touched, so a copy that throws leaves it as it was.
  if (this != &other) *this = SymbolMap(other);
  return *this;
}

SymbolMap::~SymbolMap() = default;

// Compares record addresses, not texts, so the record must come from this map's own atom table.
// Answers entries_.size() when there is no such entry.
std::size_t SymbolMap::indexOf(const common::AtomRecord* record) const {
  if (!index_) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first.record() == record) return i;
    }
    return entries_.size();
  }
  const std::vector<std::uint32_t>& index = *index_;
  const std::size_t mask = index.size() - 1;
  // Linear probing. A slot holds the entry number plus one, so 0 means free and ends the search.
  // addToIndex keeps at least half of the slots free, so the loop ends, and their count is a power
  // of two, so the mask replaces a division.
  for (std::size_t slot = record->hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t entry = index[slot];
    if (entry == 0) return entries_.size();
    if (entries_[entry - 1].first.record() == record) return entry - 1;
  }
}

void SymbolMap::addToIndex(std::size_t entry) {
  if (entries_.size() <= kLongestScan) return;
  if (!index_) index_ = std::make_unique<std::vector<std::uint32_t>>();
  std::vector<std::uint32_t>& index = *index_;
  // A rebuild enters all entries, the new one included. The ninth entry makes 64 slots (32 is less
  // than 9 * 4); the next rebuild comes with the 33rd, as 66 exceeds 64, and makes 256.
  if (index.empty() || entries_.size() * 2 > index.size()) {
    std::size_t slots = 32;
    while (slots < entries_.size() * 4) slots *= 2;
    index.assign(slots, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const std::size_t mask = slots - 1;
      std::size_t slot = entries_[i].first.hash() & mask;
      while (index[slot] != 0) slot = (slot + 1) & mask;
      index[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return;
  }
  const std::size_t mask = index.size() - 1;
  std::size_t slot = entries_[entry].first.hash() & mask;
  while (index[slot] != 0) slot = (slot + 1) & mask;
  index[slot] = static_cast<std::uint32_t>(entry + 1);
}

std::shared_ptr<Symbol> SymbolMap::find(std::string_view name) const {
  if (keyFilter_ == 0) return nullptr;
  // A name without a record in the map's table cannot be one of its keys, so nothing needs to be
  // interned just to ask.
  const common::AtomRecord* record = recordOf(name);
  if (record == nullptr || !mayHold(record->hash)) return nullptr;
  const std::size_t i = indexOf(record);
  return i == entries_.size() ? nullptr : entries_[i].second;
}

// The result points into entries_, so inserting or erasing can leave it dangling: read it before
// the map changes.
const std::shared_ptr<Symbol>* SymbolMap::slotOf(const common::Atom& name) const {
  if (!mayHold(name.hash())) return nullptr;
  const common::AtomRecord* record = name.record();
  // The same text has another record in another table, so a foreign atom is first translated into
  // this map's. The filter test above comes before that and relies on a text hashing alike in all
  // tables.
  if (record->table != &table() && !name.empty()) {
    record = recordOf(name.str());
    if (record == nullptr) return nullptr;
  }
  const std::size_t i = indexOf(record);
  return i == entries_.size() ? nullptr : &entries_[i].second;
}

std::shared_ptr<Symbol> SymbolMap::find(const common::Atom& name) const {
  const std::shared_ptr<Symbol>* slot = slotOf(name);
  return slot ? *slot : nullptr;
}

// The first entry under a name stays: a second insertion returns false, changes nothing and does
// not advance the generation.
bool SymbolMap::insert(const common::Atom& name, std::shared_ptr<Symbol> symbol) {
  const common::Atom own = key(name);
  if (mayHold(own.hash()) && indexOf(own.record()) != entries_.size()) return false;
  noteLookupChange();
  entries_.emplace_back(own, std::move(symbol));
  keyFilter_ |= filterBit(own.hash());
  // Comes after the entry is stored, because a rebuild reads the whole list.
  addToIndex(entries_.size() - 1);
  return true;
}

void SymbolMap::set(const common::Atom& name, std::shared_ptr<Symbol> symbol) {
  const common::Atom own = key(name);
  const std::size_t i = mayHold(own.hash()) ? indexOf(own.record()) : entries_.size();
  if (i == entries_.size()) {
    insert(own, std::move(symbol));
  } else {
    noteLookupChange();
    // Replaced in place, so the entry keeps its position in the order and both filter and index
    // stay right.
    entries_[i].second = std::move(symbol);
  }
}

bool SymbolMap::erase(std::string_view name) {
  const common::AtomRecord* record = recordOf(name);
  if (record == nullptr) return false;
  const std::size_t i = indexOf(record);
  if (i == entries_.size()) return false;
  noteLookupChange();
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  // Several keys can share a filter bit, so the erased key's bit cannot just be cleared: the
  // filter is gathered again from the keys that remain.
  keyFilter_ = 0;
  for (const auto& entry : entries_) keyFilter_ |= filterBit(entry.first.hash());
  // Entry numbers after the removed one moved: the index is made again.
  index_.reset();
  // With the index gone this call builds a complete one, or none if eight entries or fewer are
  // left and the list is walked again.
  if (!entries_.empty()) addToIndex(entries_.size() - 1);
  return true;
}

Scope::Scope(std::weak_ptr<Scope> parentScope, const std::string& scopeName, bool named)
    : Scope(std::move(parentScope), common::Atom(scopeName), named, SharedName{}) {}

Scope::Scope(ParentLink parentScope, common::Atom scopeName, bool named, SharedName)
    : symbols(&ownSymbols_), parent(std::move(parentScope)), name(scopeName), isNamed(named) {}

// The copy's symbols must point at its own map, or it would go on using the other scope's storage.
// Children, sibling link and anchor are not taken over: the copy starts without them.
Scope::Scope(const Scope& other)
    : std::enable_shared_from_this<Scope>(other),
      symbols(&ownSymbols_),
      parent(other.parent),
      name(other.name),
      isNamed(other.isNamed),
      isGlobal(other.isGlobal),
      isImportScope(other.isImportScope),
      owner(other.owner),
      ownSymbols_(other.ownSymbols_) {}

Scope::~Scope() {
  if (const std::uint32_t anchor = anchor_.anchor.load(std::memory_order_acquire)) detail::releaseAnchor(anchor);
  // The children are let go one after the other: through the links a long list would end
  // in a recursion as deep as the list is long.
  std::shared_ptr<Scope> child = std::move(children_.first);
  while (child) {
    // With its successor taken out first, a child that is destroyed here has no chain left to
    // destroy. One that is still held elsewhere lives on, and clearing its mark lets another
    // parent link it.
    std::shared_ptr<Scope> after = std::move(child->sibling_.next);
    child->listed_.value = false;
    child = std::move(after);
  }
}

// A scope has one sibling link and so can stand in one chain only. If it is already in a chain it
// stays there, and the new parent holds it in its adopted list instead.
void Scope::appendChild(const std::shared_ptr<Scope>& child) {
  if (child->listed_.value) {
    if (!children_.adopted) children_.adopted = std::make_unique<std::vector<std::shared_ptr<Scope>>>();
    children_.adopted->push_back(child);
    return;
  }
  child->listed_.value = true;
  if (children_.last == nullptr) {
    children_.first = child;
  } else {
    children_.last->sibling_.next = child;
  }
  children_.last = child.get();
}

// Linked children come first and adopted ones after them, each group in order of addition, so the
// list is not always the order in which the two kinds were added.
std::vector<std::shared_ptr<Scope>> Scope::children() const {
  std::vector<std::shared_ptr<Scope>> list;
  for (const Scope* child = children_.first.get(); child != nullptr; child = child->sibling_.next.get()) {
    list.push_back(std::const_pointer_cast<Scope>(child->shared_from_this()));
  }
  if (children_.adopted) list.insert(list.end(), children_.adopted->begin(), children_.adopted->end());
  return list;
}

// Adds a reference for the caller, who has to release it. The anchor is made on first request; a
// null scope has none and gives 0.
std::uint32_t retainAnchorOf(const std::shared_ptr<Scope>& scope) {
  if (!scope) return 0;
  std::atomic<std::uint32_t>& slot = scope->anchor_.anchor;
  std::uint32_t anchor = slot.load(std::memory_order_acquire);
  if (anchor == 0) {
    // Its first reference is the scope's own, given back when the scope goes.
    const std::uint32_t made = detail::makeAnchor(scope);
    // Two threads may both have made an anchor. The one that loses the exchange releases its own
    // and goes on with the winner's, which the failed exchange has put into `anchor`.
    if (slot.compare_exchange_strong(anchor, made, std::memory_order_acq_rel)) {
      anchor = made;
    } else {
      detail::releaseAnchor(made);
    }
  }
  detail::retainAnchor(anchor);
  return anchor;
}

std::shared_ptr<Scope> Scope::createRoot() { return std::make_shared<Scope>(std::weak_ptr<Scope>(), "", false); }

std::shared_ptr<Scope> Scope::createChildScope(const std::string& simpleName) {
  // An atom lives as long as its table's arena, which this scope's map keeps: a name from
  // another arena's table is interned anew.
  common::Atom childName = name.empty() || name.record()->table == &common::AtomTable::current()
                               ? name
                               : common::Atom(std::string_view(name.str()));
  // Below "outer", the name "inner" gives "outer.inner". An empty name gives an unnamed scope that
  // carries "outer" on, so named scopes further down still get the full prefix.
  if (!simpleName.empty()) {
    if (name.empty()) {
      childName = common::Atom(simpleName);
    } else {
      std::string dotted;
      assignDotted(dotted, name, simpleName);
      childName = common::Atom(dotted);
    }
  }
  std::weak_ptr<Scope> self = weak_from_this();
  // The child's parent link needs an owner to refer to, so a scope not held by a shared_ptr cannot
  // have children.
  if (self.expired()) throw std::bad_weak_ptr();
  auto child = std::make_shared<Scope>(ParentLink(std::move(self), this), childName, !simpleName.empty(), SharedName{});
  appendChild(child);
  return child;
}

void Scope::setParent(const std::shared_ptr<Scope>& newParent) {
  parent = newParent;
  if (newParent) newParent->appendChild(shared_from_this());
}

// A symbol keeps the first name it gets, so adding it to a second scope does not rename it. Only a
// named scope adds its prefix: in "a.b" the symbol C becomes "a.b.C", but in an unnamed block
// inside it just "C".
void Scope::qualifyName(const std::string& simpleName, Symbol& symbol) const {
  if (!symbol.name.empty()) return;
  if (isNamed && !name.empty()) {
    assignDotted(symbol.name, name, simpleName);
  } else {
    symbol.name = simpleName;
  }
}

void Scope::add(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->insert(simpleName, symbol);
}

void Scope::add(const common::Atom& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->insert(simpleName, symbol);
}

// The returned symbol is new even if the name was taken. The map then keeps its earlier entry, and
// the caller holds the only reference to the new one.
std::shared_ptr<Symbol> Scope::addSymbol(const std::string& simpleName, std::uint32_t kind, NodeBase* node) {
  auto symbol = std::make_shared<Symbol>(kind, node);
  add(simpleName, symbol);
  return symbol;
}

std::shared_ptr<Symbol> Scope::addSymbol(const common::Atom& simpleName, std::uint32_t kind, NodeBase* node) {
  auto symbol = std::make_shared<Symbol>(kind, node);
  add(simpleName, symbol);
  return symbol;
}

void Scope::set(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->set(simpleName, symbol);
}

void Scope::set(const common::Atom& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->set(simpleName, symbol);
}

// The symbols are shared, not cloned, and keep their qualified names. Names already present here
// keep their own entry.
void Scope::copyEntriesFrom(const Scope& other) {
  for (const auto& [key, symbol] : other.symbols->entries()) symbols->insert(key, symbol);
}

// The scope itself is asked first. With stopAtNamedOrGlobal the first named or global scope is
// still asked, but nothing beyond it. Each scope is held by a reference while the predicate runs.
bool Scope::anyAncestor(const std::function<bool(Scope*)>& predicate, bool stopAtNamedOrGlobal) {
  std::shared_ptr<Scope> s = shared_from_this();
  while (s) {
    if (predicate(s.get())) return true;
    if (stopAtNamedOrGlobal && (s->isNamed || s->isGlobal)) return false;
    s = s->parent.lock();
  }
  return false;
}

namespace {

// The casts to MemberedSymbol below rest on this test, so it may list only kinds whose symbols
// derive from that class.
bool isMembered(std::uint32_t kind) {
  return kind == ModuleKind || kind == ClassKind || kind == InterfaceKind || kind == EnumKind;
}

std::shared_ptr<Symbol> findMemberOf(const MemberedSymbol& owner, const common::Atom& name) {
  return owner.findMemberByAtom(name);
}

// The first scope from `from` up that knows the name, and what it denotes there. Plain scopes
// are read in place, so that only the answer takes a reference. Flattened: the walk passes
// many scopes per lookup, and each step's filter test is then a few instructions, not a call.
[[gnu::flatten]] std::shared_ptr<Symbol> walkUp(const Scope* from, const common::Atom& name, std::uint32_t options,
                                                const Scope** at) {
  const std::uint64_t bit = SymbolMap::filterBitOf(name);
  // The scope tree holds every parent of a scope in use.
  for (const Scope* s = from; s != nullptr; s = s->parent.get()) {
    // A plain scope whose map lacks the name: the rest would pass it by as well.
    if (s->owner == nullptr && !s->symbols->mayHoldBit(bit)) continue;
    if ((options & SkipImportScope) && s->isImportScope) continue;
    // Owned scopes ask their owner for the member. A module's scope does so only with
    // MergedModules; otherwise its own map is read below, like that of a plain scope.
    if (s->owner && (s->owner->kind != ModuleKind || (options & MergedModules))) {
      if (auto found = findMemberOf(*s->owner, name)) {
        if (at) *at = s;
        return found;
      }
      // The owner has answered for this scope: its map is not read as well, and the climb goes on.
      continue;
    }
    // An entry holding a null symbol counts as not found, so an outer scope can still supply the
    // name.
    if (const std::shared_ptr<Symbol>* slot = s->symbols->slotOf(name); slot && *slot) {
      if (at) *at = s;
      return *slot;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<Symbol> Scope::lookup(const std::string& qualifiedName, std::uint32_t options) {
  return lookupQualified(shared_from_this(), qualifiedName, options);
}

namespace {

// The member `part` of `current`, or of `scope` when nothing is current yet.
template <typename Name>
std::shared_ptr<Symbol> memberStep(const Scope& scope, const std::shared_ptr<Symbol>& current, const Name& part,
                                   std::uint32_t options) {
  if (!current) return scope.symbols->find(part);
  // Without MergedModules a module answers from its own member scope alone.
  if (current->kind == ModuleKind && !(options & MergedModules)) {
    const auto& members = static_cast<MemberedSymbol&>(*current).memberScope;
    return members ? members->symbols->find(part) : nullptr;
  }
  // Callers pass on only a `current` that went through isMembered, which makes this cast valid.
  return static_cast<MemberedSymbol&>(*current).findMemberByAtom(common::Atom(part));
}

}  // namespace

// The first component is skipped as already resolved: for "a.b.C" this looks up b in this scope,
// then C in b. A path without a dot names no member and gives null.
std::shared_ptr<Symbol> Scope::resolveMemberPath(std::string_view path, std::uint32_t options) const {
  // Walks the components in place: lookups of dotted names are frequent in linking.
  std::size_t start = path.find('.');
  if (start == std::string_view::npos) return nullptr;
  ++start;
  std::shared_ptr<Symbol> current;
  while (true) {
    const std::size_t dot = path.find('.', start);
    const std::string_view part =
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    std::shared_ptr<Symbol> found = memberStep(*this, current, part, options);
    // Further components of an external are members of a JavaScript value.
    if (!found || dot == std::string_view::npos || found->isExternal()) return found;
    // Checked before the next round, where memberStep casts the symbol.
    if (!isMembered(found->kind)) return nullptr;
    current = std::move(found);
    start = dot + 1;
  }
}

// The same descent over parts interned once by rest(), so asking several scopes for one name does
// not cut it up again.
std::shared_ptr<Symbol> Scope::resolveMemberPath(const QualifiedName& name, std::uint32_t options) const {
  const std::vector<common::Atom>& parts = name.rest();
  if (parts.empty()) return nullptr;
  std::shared_ptr<Symbol> current;
  for (std::size_t i = 0;; ++i) {
    std::shared_ptr<Symbol> found = memberStep(*this, current, parts[i], options);
    if (!found || i + 1 == parts.size() || found->isExternal()) return found;
    if (!isMembered(found->kind)) return nullptr;
    current = std::move(found);
  }
}

// Without a dot the position is npos, and the head becomes the whole name.
QualifiedName::QualifiedName(std::string_view name) : text(name), dot(name.find('.')), head(name.substr(0, dot)) {}

// The atom knows whether it holds a dot: most names are simple and are not scanned.
QualifiedName::QualifiedName(const common::Atom& name)
    : text(name.str()),
      dot(name.dotted() ? name.find('.') : std::string_view::npos),
      head(dot == std::string_view::npos ? name : common::Atom(text.substr(0, dot))) {}

// Filled on the first call, so a lookup that fails at the head interns no other part. "ab.cd.e"
// gives cd and e, without the head. The const method writes its cache without a lock: one object
// belongs to one thread at a time.
const std::vector<common::Atom>& QualifiedName::rest() const {
  if (!restInterned_) {
    restInterned_ = true;
    for (std::size_t start = dot; start != std::string_view::npos;) {
      const std::size_t next = text.find('.', start + 1);
      rest_.emplace_back(text.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
      start = next;
    }
  }
  return rest_;
}

std::shared_ptr<Symbol> lookupQualified(const Scope* from, const QualifiedName& name, std::uint32_t options,
                                        const Scope** headScope) {
  // headScope is written only when the head is found; after a miss it still holds what the caller
  // put there.
  return lookupQualifiedRest(walkUp(from, name.head, options, headScope), name, options);
}

std::shared_ptr<Symbol> lookupQualifiedRest(const std::shared_ptr<Symbol>& head, const QualifiedName& name,
                                            std::uint32_t options) {
  // A simple name is finished with its head, and a head that was not found stays null.
  if (name.dot == std::string_view::npos || !head) return head;
  if (!isMembered(head->kind)) return nullptr;
  auto& membered = static_cast<MemberedSymbol&>(*head);
  if (head->kind == ModuleKind && !(options & MergedModules)) {
    // The whole name can be passed on, because resolveMemberPath leaves out the first component
    // itself.
    return membered.memberScope ? membered.memberScope->resolveMemberPath(name, NoLookupOptions) : nullptr;
  }
  return membered.findQualifiedMember(std::string(name.text));
}

std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                        std::uint32_t options) {
  // Interned once, the head is compared by record at every level instead of hashed again.
  return lookupQualified(from.get(), QualifiedName(name), options);
}

std::shared_ptr<Symbol> lookupQualified(const Scope* from, const common::Atom& name, std::uint32_t options) {
  // Only dotted names need cutting up; a simple one goes straight to the climb with the atom it
  // came with.
  if (name.dotted()) return lookupQualified(from, QualifiedName(name.str()), options);
  return walkUp(from, name, options, nullptr);
}

}  // namespace kelv::symbol_table
