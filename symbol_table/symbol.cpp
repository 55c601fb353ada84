#include "symbol_table/symbol.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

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
  bool found = false;
  const bool targetIsClass = target->kind == ClassKind;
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

void visitStructHierarchy(const Struct* start, std::uint32_t options, const HierarchyCallback& callback) {
  struct Entry {
    Struct::VisitInfo info;
    const Struct* s;
  };
  std::vector<Entry> stack;
  stack.reserve(8);
  // Hierarchies are small: the visited structs are searched in a short list, and only a large
  // hierarchy moves them to a hash set.
  constexpr std::size_t kListed = 16;
  const Struct* listed[kListed];
  std::size_t listedCount = 0;
  std::unordered_set<const Struct*> visited;
  auto isVisited = [&](const Struct* s) {
    if (listedCount <= kListed) return std::find(listed, listed + listedCount, s) != listed + listedCount;
    return visited.count(s) != 0;
  };
  auto markVisited = [&](const Struct* s) {
    if (isVisited(s)) return;
    if (listedCount < kListed) {
      listed[listedCount++] = s;
      return;
    }
    if (listedCount == kListed) {
      visited.insert(listed, listed + kListed);
      ++listedCount;
    }
    visited.insert(s);
  };
  auto pushBases = [&stack](const Struct* s, std::uint64_t depth) {
    for (auto it = s->bases.rbegin(); it != s->bases.rend(); ++it) stack.push_back({{depth, s}, *it});
  };
  if (options & IncludeStart) {
    stack.push_back({{0, nullptr}, start});
  } else {
    pushBases(start, 1);
  }
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    if (entry.s == entry.info.from) {  // listed as its own base
      markVisited(entry.s);
      continue;
    }
    if (isVisited(entry.s)) continue;
    const common::OnVisitRes answer = callback(entry.s, entry.info);
    markVisited(entry.s);
    if (answer == common::OnVisitRes::Stop) return;
    if (answer == common::OnVisitRes::Skip) continue;
    pushBases(entry.s, entry.info.depth + 1);
  }
}

namespace {

template <typename Lookup>
std::shared_ptr<Symbol> searchHierarchy(const Struct* start, Lookup lookup) {
  // Most lookups start at a struct without bases: no walk to set up.
  if (start->bases.empty()) return start->memberScope ? lookup(*start->memberScope) : nullptr;
  std::shared_ptr<Symbol> found;
  visitStructHierarchy(start, IncludeStart, [&](const Struct* s, const Struct::VisitInfo&) {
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
