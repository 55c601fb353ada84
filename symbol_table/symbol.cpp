#include "symbol_table/symbol.h"

#include <algorithm>
#include <utility>

#include "common/pointer_set.h"
#include "symbol_table/scope.h"

namespace kelv::symbol_table {

bool Symbol::isExternal() const { return kind == Entity && node != nullptr && node->isExternal(); }

MemberedSymbol::MemberedSymbol(std::uint32_t symbolKind, NodeBase* declaration, std::shared_ptr<Scope> members)
    : Symbol(symbolKind, declaration), memberScope(std::move(members)) {
  // A scope shared by several declarations of one module keeps the first module as owner.
  if (memberScope && !(memberScope->owner && memberScope->owner->kind == ModuleKind)) memberScope->owner = this;
}

std::shared_ptr<Symbol> MemberedSymbol::findMember(const std::string& memberName) const {
  return memberScope ? memberScope->find(memberName) : nullptr;
}

std::shared_ptr<Symbol> MemberedSymbol::findQualifiedMember(const std::string& qualifiedName) const {
  return memberScope ? memberScope->resolveMemberPath(qualifiedName, MergedModules) : nullptr;
}

std::vector<std::shared_ptr<Symbol>> MemberedSymbol::getAllMembers(std::uint32_t mode) const {
  std::vector<std::shared_ptr<Symbol>> members;
  if (!memberScope) return members;
  for (const auto& entry : memberScope->symbols->entries()) {
    const std::shared_ptr<Symbol>& symbol = entry.second;
    if (symbol->kind != OverloadedKind) {
      members.push_back(symbol);
      continue;
    }
    if (mode == 0) {
      members.push_back(symbol);
    } else if (mode == 1 || mode == 2) {
      const SymbolSet& set = mode == 1 ? getOverloadSetDirect(*symbol) : getOverloadSet(*symbol);
      members.insert(members.end(), set.begin(), set.end());
    }
  }
  return members;
}

void Struct::addBase(Struct* base) {
  noteLookupChange();
  if (base->kind == ClassKind) {
    bases.insert(bases.begin(), base);
    hasBaseClass = true;
  } else {
    bases.push_back(base);
  }
}

void Struct::setBaseClass(Struct* base) {
  noteLookupChange();
  if (hasBaseClass) {
    bases[0] = base;
  } else {
    bases.insert(bases.begin(), base);
    hasBaseClass = true;
  }
}

void Struct::removeBaseClass() {
  if (!hasBaseClass) return;
  noteLookupChange();
  bases.erase(bases.begin());
  hasBaseClass = false;
}

std::shared_ptr<Struct> Struct::getBaseClass() const {
  return std::static_pointer_cast<Struct>(bases[0]->shared_from_this());
}

bool Struct::inheritsFrom(const Struct* target) const {
  const bool targetIsClass = target->kind == ClassKind;
  // Most hierarchies are chains of single bases: followed in place, as the walk below would
  // meet them (the bases met so far are its visited set).
  constexpr std::size_t kShortChain = 8;
  const Struct* met[kShortChain];
  std::size_t length = 0;
  for (const Struct* current = this; length < kShortChain;) {
    if (current->bases.empty()) return false;
    if (current->bases.size() > 1) break;
    const Struct* base = current->bases.front();
    if (base == current) return false;  // listed as its own base
    if (std::find(met, met + length, base) != met + length) return false;
    if (base == target) return true;
    // A class never lies below an interface.
    if (targetIsClass && base->kind == InterfaceKind) return false;
    met[length++] = base;
    current = base;
  }
  bool found = false;
  visitStructHierarchy(this, NoWalkOptions, [&](const Struct* s, const VisitInfo&) {
    if (s == target) {
      found = true;
      return common::OnVisitRes::Stop;
    }
    // A class never lies below an interface.
    if (targetIsClass && s->kind == InterfaceKind) return common::OnVisitRes::Skip;
    return common::OnVisitRes::Continue;
  });
  return found;
}

std::vector<Struct*> Struct::findInheritancePath(Struct* ancestor, Struct* descendant) {
  // A null entry backtracks: it drops the last struct of the path.
  std::vector<Struct*> stack{nullptr, descendant};
  std::vector<Struct*> path;
  while (!stack.empty()) {
    Struct* top = stack.back();
    stack.pop_back();
    if (top == nullptr) {
      if (!path.empty()) path.pop_back();
      continue;
    }
    path.push_back(top);
    for (Struct* base : top->bases) {
      if (base == ancestor) {
        path.push_back(base);
        std::reverse(path.begin(), path.end());
        return path;
      }
      // Not following a base already on the path keeps cyclic hierarchies finite.
      if (std::find(path.begin(), path.end(), base) != path.end()) continue;
      stack.push_back(nullptr);
      stack.push_back(base);
    }
  }
  return {};
}

namespace {

// A stack and a visited set that stay in place for the small hierarchies nearly every walk
// meets (walks are frequent: every member lookup through bases takes one), spilling to the
// heap only beyond.
template <typename T, std::size_t N>
class SmallStack {
 public:
  SmallStack() {}  // the room stays unset: most walks use a few entries of it
  bool empty() const { return size_ == 0; }
  void push(const T& value) {
    if (size_ < N) {
      inline_[size_] = value;
    } else {
      spill_.push_back(value);
    }
    ++size_;
  }
  T pop() {
    --size_;
    if (size_ < N) return inline_[size_];
    T value = spill_.back();
    spill_.pop_back();
    return value;
  }

 private:
  union {
    T inline_[N];
  };
  std::vector<T> spill_;
  std::size_t size_ = 0;
};

class VisitedStructs {
 public:
  bool contains(const Struct* s) const {
    if (count_ > kInline) return spill_.contains(s);
    return std::find(inline_, inline_ + count_, s) != inline_ + count_;
  }
  void insert(const Struct* s) {
    if (contains(s)) return;
    if (count_ < kInline) {
      inline_[count_++] = s;
      return;
    }
    if (count_ == kInline) {
      for (const Struct* seen : inline_) spill_.insert(seen);
    }
    spill_.insert(s);
    ++count_;
  }

 private:
  static constexpr std::size_t kInline = 32;
  const Struct* inline_[kInline];
  common::PointerSet<Struct> spill_;
  std::size_t count_ = 0;
};

// The walk of visitStructHierarchy, with the callback inlined for the member lookups.
template <typename Callback>
void walkHierarchy(const Struct* start, std::uint32_t options, Callback&& callback) {
  struct Entry {
    Struct::VisitInfo info;
    const Struct* s;
  };
  SmallStack<Entry, 32> stack;
  VisitedStructs visited;
  auto pushBases = [&stack](const Struct* s, std::uint64_t depth) {
    for (auto it = s->bases.rbegin(); it != s->bases.rend(); ++it) stack.push({{depth, s}, *it});
  };
  if (options & IncludeStart) {
    stack.push({{0, nullptr}, start});
  } else {
    pushBases(start, 1);
  }
  while (!stack.empty()) {
    const Entry entry = stack.pop();
    if (entry.s == entry.info.from) {  // listed as its own base
      visited.insert(entry.s);
      continue;
    }
    if (visited.contains(entry.s)) continue;
    const common::OnVisitRes answer = callback(entry.s, entry.info);
    visited.insert(entry.s);
    if (answer == common::OnVisitRes::Stop) return;
    if (answer == common::OnVisitRes::Skip) continue;
    pushBases(entry.s, entry.info.depth + 1);
  }
}

}  // namespace

void visitStructHierarchy(const Struct* start, std::uint32_t options, const HierarchyCallback& callback) {
  walkHierarchy(start, options, callback);
}

namespace {

template <typename Lookup>
std::shared_ptr<Symbol> searchHierarchy(const Struct* start, Lookup lookup) {
  // Most lookups start at a struct without bases: no walk to set up.
  if (start->bases.empty()) return start->memberScope ? lookup(*start->memberScope) : nullptr;
  // Most of the others climb a short chain of single bases (up to Object): the walk below
  // visits the same structs in the same order, so the chain is followed in place.
  constexpr std::size_t kShortChain = 8;
  const Struct* chain[kShortChain];
  std::size_t length = 0;
  for (const Struct* s = start; length < kShortChain;) {
    if (s->memberScope) {
      if (auto found = lookup(*s->memberScope)) return found;
    }
    chain[length++] = s;
    if (s->bases.empty()) return nullptr;
    if (s->bases.size() > 1) break;
    s = s->bases.front();
    if (std::find(chain, chain + length, s) != chain + length) return nullptr;
  }
  std::shared_ptr<Symbol> found;
  walkHierarchy(start, IncludeStart, [&](const Struct* s, const Struct::VisitInfo&) {
    if (s->memberScope) found = lookup(*s->memberScope);
    return found ? common::OnVisitRes::Stop : common::OnVisitRes::Continue;
  });
  return found;
}

std::shared_ptr<Symbol> findInHierarchy(const Struct* start, const std::string& memberName) {
  return searchHierarchy(start, [&](const Scope& scope) { return scope.find(memberName); });
}

std::shared_ptr<Symbol> findQualifiedInHierarchy(const Struct* start, const std::string& qualifiedName) {
  return searchHierarchy(start,
                         [&](const Scope& scope) { return scope.resolveMemberPath(qualifiedName, MergedModules); });
}

}  // namespace

std::shared_ptr<Symbol> MemberedSymbol::findMemberByAtom(const common::Atom& memberName) const {
  switch (kind) {
    case ClassKind:
    case InterfaceKind: {
      const auto* start = static_cast<const Struct*>(this);
      return searchHierarchy(start, [&](const Scope& scope) { return scope.find(memberName); });
    }
    case ModuleKind: {
      const auto& modules = static_cast<const Module&>(*this);
      const auto& scope = modules.mergedScope ? modules.mergedScope : memberScope;
      return scope ? scope->find(memberName) : nullptr;
    }
    default:
      return memberScope ? memberScope->find(memberName) : nullptr;
  }
}

std::shared_ptr<Symbol> Class::findMember(const std::string& memberName) const {
  return findInHierarchy(this, memberName);
}

std::shared_ptr<Symbol> Class::findQualifiedMember(const std::string& qualifiedName) const {
  return findQualifiedInHierarchy(this, qualifiedName);
}

std::shared_ptr<Symbol> Interface::findMember(const std::string& memberName) const {
  return findInHierarchy(this, memberName);
}

std::shared_ptr<Symbol> Interface::findQualifiedMember(const std::string& qualifiedName) const {
  return findQualifiedInHierarchy(this, qualifiedName);
}

std::shared_ptr<Symbol> Module::findMember(const std::string& memberName) const {
  const auto& scope = mergedScope ? mergedScope : memberScope;
  return scope ? scope->find(memberName) : nullptr;
}

std::shared_ptr<Symbol> Module::findQualifiedMember(const std::string& qualifiedName) const {
  const auto& scope = mergedScope ? mergedScope : memberScope;
  return scope ? scope->resolveMemberPath(qualifiedName, MergedModules) : nullptr;
}

SymbolSet& getOverloadSet(Symbol& overloaded) {
  auto& group = static_cast<Overloaded&>(overloaded);
  return group.sharedOverloads ? *group.sharedOverloads : group.overloads;
}

SymbolSet& getOverloadSetDirect(Symbol& overloaded) { return static_cast<Overloaded&>(overloaded).overloads; }

}  // namespace kelv::symbol_table
