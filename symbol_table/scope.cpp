#include "symbol_table/scope.h"

#include "common/string_utils.h"

namespace kelv::symbol_table {

std::shared_ptr<Symbol> SymbolMap::find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : entries_[it->second].second;
}

bool SymbolMap::insert(const std::string& key, std::shared_ptr<Symbol> symbol) {
  if (index_.count(key) != 0) return false;
  index_.emplace(key, entries_.size());
  entries_.emplace_back(key, std::move(symbol));
  return true;
}

void SymbolMap::set(const std::string& key, std::shared_ptr<Symbol> symbol) {
  auto it = index_.find(key);
  if (it == index_.end()) {
    insert(key, std::move(symbol));
  } else {
    entries_[it->second].second = std::move(symbol);
  }
}

bool SymbolMap::erase(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  const std::size_t position = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
  for (std::size_t i = position; i < entries_.size(); ++i) index_[entries_[i].first] = i;
  return true;
}

Scope::Scope(std::weak_ptr<Scope> parentScope, std::string scopeName, bool named)
    : symbols(std::make_shared<SymbolMap>()), parent(std::move(parentScope)), name(std::move(scopeName)),
      isNamed(named) {}

std::shared_ptr<Scope> Scope::createRoot() { return std::make_shared<Scope>(std::weak_ptr<Scope>(), "", false); }

std::shared_ptr<Scope> Scope::createChildScope(const std::string& simpleName) {
  std::string childName = simpleName.empty() ? name : (name.empty() ? simpleName : name + "." + simpleName);
  auto child = std::make_shared<Scope>(std::weak_ptr<Scope>(shared_from_this()),
                                       std::move(childName), !simpleName.empty());
  children.push_back(child);
  return child;
}

void Scope::setParent(const std::shared_ptr<Scope>& newParent) {
  parent = newParent;
  if (newParent) newParent->children.push_back(shared_from_this());
}

void Scope::qualifyName(const std::string& simpleName, Symbol& symbol) const {
  if (!symbol.name.empty()) return;
  symbol.name = (isNamed && !name.empty()) ? name + "." + simpleName : simpleName;
}

void Scope::add(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->insert(simpleName, symbol);
}

std::shared_ptr<Symbol> Scope::addSymbol(const std::string& simpleName, std::uint32_t kind, NodeBase* node) {
  auto symbol = std::make_shared<Symbol>(kind, node);
  add(simpleName, symbol);
  return symbol;
}

void Scope::set(const std::string& simpleName, const std::shared_ptr<Symbol>& symbol) {
  qualifyName(simpleName, *symbol);
  symbols->set(simpleName, symbol);
}

void Scope::copyEntriesFrom(const Scope& other) {
  for (const auto& [key, symbol] : other.symbols->entries()) symbols->insert(key, symbol);
}

std::shared_ptr<Symbol> Scope::find(const std::string& simpleName) const { return symbols->find(simpleName); }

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

bool isMembered(std::uint32_t kind) {
  return kind == ModuleKind || kind == ClassKind || kind == InterfaceKind || kind == EnumKind;
}

std::shared_ptr<Symbol> lookupStep(const Scope& s, const std::string& simpleName, std::uint32_t options) {
  if ((options & SkipImportScope) && s.isImportScope) return nullptr;
  if (s.owner && s.owner->kind != ModuleKind) return s.owner->findMember(simpleName);
  if (s.owner && (options & MergedModules)) return s.owner->findMember(simpleName);
  return s.find(simpleName);
}

}  // namespace

std::shared_ptr<Symbol> Scope::lookup(const std::string& qualifiedName, std::uint32_t options) {
  return lookupQualified(shared_from_this(), qualifiedName, options);
}

std::shared_ptr<Symbol> Scope::resolveMemberPath(const std::string& qualifiedName, std::uint32_t options) const {
  const auto parts = common::split(qualifiedName, '.');
  if (parts.size() < 2) return nullptr;
  std::shared_ptr<Symbol> current;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::shared_ptr<Symbol> found;
    if (!current) {
      found = find(parts[i]);
    } else if (current->kind == ModuleKind && !(options & MergedModules)) {
      const auto& members = static_cast<MemberedSymbol&>(*current).memberScope;
      found = members ? members->find(parts[i]) : nullptr;
    } else {
      found = static_cast<MemberedSymbol&>(*current).findMember(parts[i]);
    }
    if (!found) return nullptr;
    if (i + 1 == parts.size()) return found;
    // Further components are members of an external JavaScript value.
    if (found->isExternal()) return found;
    if (!isMembered(found->kind)) return nullptr;
    current = found;
  }
  return nullptr;
}

std::shared_ptr<Symbol> lookupQualified(const std::shared_ptr<Scope>& from, const std::string& name,
                                        std::uint32_t options) {
  const std::size_t dot = name.find('.');
  const std::string head = name.substr(0, dot);
  std::shared_ptr<Symbol> found;
  for (std::shared_ptr<Scope> s = from; s && !found; s = s->parent.lock()) found = lookupStep(*s, head, options);
  if (dot == std::string::npos || !found) return found;
  if (!isMembered(found->kind)) return nullptr;
  auto& membered = static_cast<MemberedSymbol&>(*found);
  if (found->kind == ModuleKind && !(options & MergedModules)) {
    return membered.memberScope ? membered.memberScope->resolveMemberPath(name, NoLookupOptions) : nullptr;
  }
  return membered.findQualifiedMember(name);
}

}  // namespace kelv::symbol_table
