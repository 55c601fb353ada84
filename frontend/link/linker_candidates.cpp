// What a name might denote through the modules around it and the modules its file imports.
#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/string_utils.h"
#include "frontend/link/link_helpers.h"
#include "frontend/link/linker.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace {

// The last nonempty component of a dotted name; empty when it has none.
std::string_view lastComponent(std::string_view name) {
  const std::size_t end = name.find_last_not_of('.');
  if (end == std::string_view::npos) return {};
  const std::size_t dot = name.rfind('.', end);
  const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
  return name.substr(start, end + 1 - start);
}

// `head.tail`, made in one allocation.
std::string dottedName(std::string_view head, std::string_view tail) {
  std::string text;
  text.reserve(head.size() + 1 + tail.size());
  text.append(head).append(1, '.').append(tail);
  return text;
}

}  // namespace

const std::vector<std::string>& Linker::moduleParts(const std::string& module) const {
  auto [slot, added] = modulePartsCache.try_emplace(module);
  if (added) slot->second = common::split(module, '.');
  return slot->second;
}

std::string Linker::enclosingModuleName(parser::Node& node) const {
  const symbol_table::Scope* scope = node.scope.get();
  std::string name = scope ? scope->name : std::string();
  while (!name.empty() && !stdlibSymbols.hasModule(name)) {
    const std::size_t dot = name.rfind('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);
  }
  return name;
}

const std::string& Linker::enclosingModuleNameOf(parser::Node& node) {
  static const std::string none;
  const symbol_table::Scope* scope = node.scope.get();
  if (!scope) return none;
  // The module map stays as it is while linking: the answer depends on the scope's name alone.
  auto [slot, added] = enclosingModules.try_emplace(scope->name.record());
  if (added) slot->second = common::Atom(enclosingModuleName(node));
  return slot->second.str();
}

namespace {

// The non-empty parts of a dotted name, as common::split gives them, without copies.
void splitDotted(std::string_view text, std::vector<std::string_view>& parts) {
  parts.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    if (dot > start) parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

const std::vector<ResolvedCandidate>& Linker::resolveThroughImports(parser::Named& reference, const ImportInfo& info) {
  const std::uint64_t generation = symbol_table::lookupGeneration();
  if (resolvedNamesGeneration != generation) {
    resolvedNames.clear();
    resolvedNamesGeneration = generation;
  }
  // Everything collectCandidates reads, in one key.
  const std::string& enclosingModule = enclosingModuleNameOf(reference.node());
  const parser::Program* holder =
      stdlibSymbols.moduleMap().find(reference.name.str()) ? getEnclosingProgram(&reference.node()) : nullptr;
  ResolvedNameKey key{holder, info.listNumber, &enclosingModule, reference.name.record(), std::string()};
  const bool onePart = isWrittenAsOnePart(reference);
  std::string written;
  if (!onePart) {
    written = qualifiedTypeNameOfType(reference);
    key.furtherParts.append(1, '.').append(written);
  }
  auto [slot, added] = resolvedNames.try_emplace(std::move(key));
  if (!added) return slot->second.candidates;
  namesConsulted = false;
  slot->second.candidates =
      resolveCandidates(collectCandidates(reference, enclosingModule, info, false, onePart ? nullptr : &written),
                        nullptr);
  slot->second.throughNames = namesConsulted;
  // Resolving changes no lookup; were it otherwise, the answer would not be kept.
  if (symbol_table::lookupGeneration() != generation) {
    std::vector<ResolvedCandidate>& answer = resolvedNamesFallback;
    answer = std::move(slot->second.candidates);
    resolvedNames.erase(slot);
    return answer;
  }
  return slot->second.candidates;
}

std::vector<ImportCandidate> Linker::collectCandidates(parser::Named& reference, const std::string& enclosingModule,
                                                       const ImportInfo& info, bool importsOnly,
                                                       const std::string* written) const {
  std::vector<ImportCandidate> candidates;
  collectCandidates(reference, enclosingModule, info, importsOnly, candidates, written);
  return candidates;
}

void Linker::collectCandidates(parser::Named& reference, const std::string& enclosingModule, const ImportInfo& info,
                               bool importsOnly, std::vector<ImportCandidate>& candidates,
                               const std::string* writtenName) const {
  candidates.clear();
  const std::string& simple = reference.name;
  // The written parts, read in place: asked for every reference not yet resolved.
  std::string writtenText;
  std::vector<std::string_view> written;
  if (!isWrittenAsOnePart(reference)) {
    if (writtenName == nullptr) writtenText = qualifiedTypeNameOfType(reference);
    splitDotted(writtenName != nullptr ? *writtenName : writtenText, written);
  }
  const bool qualified = written.size() > 1;
  candidates.reserve(2 * info.imports.size() + 3);
  bool found = false;

  if (!importsOnly) {
    // The same file is the same program: library trees carry no locations to compare.
    const ModuleEntry* entry = stdlibSymbols.moduleMap().find(simple);
    parser::Program* program = entry ? getEnclosingProgram(&reference.node()) : nullptr;
    if (program) {
      const bool sameFile = std::any_of(entry->records.begin(), entry->records.end(), [&](const ModuleRecord& record) {
        return record.declaration && getEnclosingProgram(record.declaration) == program;
      });
      if (sameFile) {
        candidates.push_back({simple, true, false, {}, {}});
        found = true;
      }
    }
  }

  const auto matchImport = [&](const std::string& module, bool enclosing) {
    if (!module.empty()) candidates.push_back({std::string(), false, enclosing, module, simple});
    if (!qualified) {
      if (!found && lastComponent(module) == simple && !simple.empty()) {
        found = true;
        candidates.push_back({module, true, enclosing, {}, {}});
      }
      return;
    }
    const std::vector<std::string>& parts = moduleParts(module);
    const std::size_t k = written.size() - 1;
    const std::size_t n = std::min(k, parts.size());
    for (std::size_t j = 0; j < n; ++j) {
      // The written components 0..j name the last j + 1 components of the module.
      const std::size_t offset = parts.size() - (j + 1);
      if (!std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(j + 1),
                      parts.begin() + static_cast<std::ptrdiff_t>(offset))) {
        continue;
      }
      const std::string prefix = common::join(
          std::vector<std::string>(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(offset)), ".");
      if (prefix.empty()) {
        if (found) break;
        found = true;
        candidates.push_back({simple, true, enclosing, {}, {}});
      } else {
        candidates.push_back({dottedName(prefix, simple), false, enclosing, {}, {}});
      }
    }
  };
  for (const auto& import : info.imports) matchImport(import.first, false);
  if (!importsOnly) matchImport(enclosingModule, true);
}

Linker::HeadHits& Linker::headHitsOf(std::string_view headName) const {
  auto known = tableHits.find(headName);
  if (known != tableHits.end()) return *known->second;
  auto created = std::make_unique<HeadHits>();
  created->head = std::string(headName);
  HeadHits& ofHead = *tableHits.emplace(created->head, std::move(created)).first->second;
  // Interned once for all the tables.
  const symbol_table::QualifiedName head(ofHead.head);
  for (std::size_t i = 0; i < symbolTables.size(); ++i) {
    if (!symbolTables[i]) continue;
    auto symbol =
        symbol_table::lookupQualified(symbolTables[i]->globalScope.get(), head, symbol_table::NoLookupOptions);
    ++headHitsMade_;
    if (symbol) ofHead.heads.emplace_back(i, std::move(symbol));
  }
  return ofHead;
}

const Linker::TableHits& Linker::hitsOf(const ImportCandidate& candidate) const {
  if (!candidate.fqn.empty() || candidate.module.empty()) return hitsOf(candidate.fqn);
  // Most candidates name a member of a one-part module: found in the index without making
  // the dotted name.
  static const TableHits none;
  const std::size_t dot = candidate.module.find('.');
  if (candidate.member.find('.') == std::string_view::npos && dot == std::string_view::npos) {
    HeadHits& ofHead = headHitsOf(candidate.module);
    if (!ofHead.membersIndexed) indexModuleMembers(ofHead);
    if (ofHead.otherHeads.empty()) {
      auto members = ofHead.moduleMembers.find(candidate.member);
      return members != ofHead.moduleMembers.end() ? members->second : none;
    }
  } else if (candidate.member.find('.') == std::string_view::npos &&
             candidate.module.find('.', dot + 1) == std::string_view::npos) {
    // A member of a two-part module (System.Exceptions.X).
    HeadHits& ofHead = headHitsOf(candidate.module.substr(0, dot));
    if (const HeadHits::ModulePath* path = modulePathOf(ofHead, candidate.module.substr(dot + 1))) {
      auto members = path->members.find(candidate.member);
      return members != path->members.end() ? members->second : none;
    }
  }
  return hitsOf(dottedName(candidate.module, candidate.member));
}

const Linker::TableHits& Linker::hitsOf(const std::string& fqn) const {
  const std::size_t dot = fqn.find('.');
  HeadHits& ofHead = headHitsOf(std::string_view(fqn).substr(0, dot));
  if (dot == std::string::npos) return ofHead.heads;
  namesConsulted = true;
  auto [slot, added] = ofHead.names.try_emplace(fqn);
  if (!added) return slot->second;
  TableHits& hits = slot->second;
  const symbol_table::QualifiedName name(slot->first);
  const std::string_view member = name.text.substr(dot + 1);
  if (member.find('.') != std::string_view::npos) {
    for (const auto& [table, head] : ofHead.heads) {
      auto symbol = symbol_table::lookupQualifiedRest(head, name, symbol_table::NoLookupOptions);
      if (symbol) hits.emplace_back(table, std::move(symbol));
    }
    return hits;
  }
  // A member of a module is the entry of its scope (see lookupQualifiedRest).
  if (!ofHead.membersIndexed) indexModuleMembers(ofHead);
  auto members = ofHead.moduleMembers.find(member);
  if (members != ofHead.moduleMembers.end()) hits = members->second;
  if (ofHead.otherHeads.empty()) return hits;
  for (std::size_t i : ofHead.otherHeads) {
    const auto& [table, head] = ofHead.heads[i];
    auto symbol = symbol_table::lookupQualifiedRest(head, name, symbol_table::NoLookupOptions);
    if (symbol) hits.emplace_back(table, std::move(symbol));
  }
  // One hit per table at most: the table order is the heads' order.
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return hits;
}

void Linker::indexModuleMembers(HeadHits& ofHead) const {
  ofHead.membersIndexed = true;
  for (std::size_t i = 0; i < ofHead.heads.size(); ++i) {
    const auto& [table, head] = ofHead.heads[i];
    if (head->kind != symbol_table::ModuleKind) {
      ofHead.otherHeads.push_back(i);
      continue;
    }
    const auto& scope = static_cast<const symbol_table::MemberedSymbol&>(*head).memberScope;
    if (!scope) continue;
    for (const auto& [key, symbol] : scope->symbols->entries()) {
      if (symbol) ofHead.moduleMembers[key.str()].emplace_back(table, symbol);
    }
    headHitsMade_ += scope->symbols->entries().size();
  }
}

const Linker::HeadHits::ModulePath* Linker::modulePathOf(HeadHits& ofHead, std::string_view name) const {
  auto known = ofHead.modulePaths.find(name);
  if (known != ofHead.modulePaths.end()) return known->second->indexed ? known->second.get() : nullptr;
  auto created = std::make_unique<HeadHits::ModulePath>();
  created->name = std::string(name);
  HeadHits::ModulePath& path = *ofHead.modulePaths.emplace(created->name, std::move(created)).first->second;
  // Each table's answer for `head.name`, as the walk of a longer name meets it: a module goes
  // on to its scope's entry; an external ends the walk, as does a class (its hierarchy), so
  // those names take the general way; anything else has no members.
  // A module's answer is the entry of its scope (see lookupQualifiedRest): the index of the
  // heads' members holds it for the tables that have it, so the other tables are not asked.
  if (!ofHead.membersIndexed) indexModuleMembers(ofHead);
  if (!ofHead.otherHeads.empty()) return nullptr;  // a head that is no module
  auto entries = ofHead.moduleMembers.find(name);
  if (entries == ofHead.moduleMembers.end()) {
    path.indexed = true;
    return &path;
  }
  std::vector<std::pair<std::size_t, SymbolPtr>> modules;
  for (const auto& [table, found] : entries->second) {
    if (found->isExternal()) return nullptr;
    switch (found->kind) {
      case symbol_table::ModuleKind:
        modules.emplace_back(table, found);
        break;
      case symbol_table::ClassKind:
      case symbol_table::InterfaceKind:
      case symbol_table::EnumKind:
        return nullptr;
      default:
        break;
    }
  }
  for (const auto& [table, module] : modules) {
    const auto& scope = static_cast<const symbol_table::MemberedSymbol&>(*module).memberScope;
    if (!scope) continue;
    for (const auto& [key, symbol] : scope->symbols->entries()) {
      if (symbol) path.members[key.str()].emplace_back(table, symbol);
    }
    headHitsMade_ += scope->symbols->entries().size();
  }
  path.indexed = true;
  return &path;
}

void Linker::addToImportScope(symbol_table::Scope& importScope, const std::string& name, const SymbolPtr& symbol) {
  const std::uint64_t before = symbol_table::lookupGeneration();
  const bool kept = tableHitsGeneration == before;
  const bool resolvedKept = resolvedNamesGeneration == before;
  importScope.add(name, symbol);
  const std::uint64_t after = symbol_table::lookupGeneration();
  if (!kept || after == before) return;
  tableHitsGeneration = after;
  if (!headHitUnchanged(importScope, name)) {
    if (!addImportedHead(importScope, name)) {
      tableHits.erase(name);
      firstHits.clear();
    }
    return;
  }
  // The kept heads are as they were, and so is all that was resolved from them.
  if (resolvedKept) resolvedNamesGeneration = after;
}

namespace {

using Hit = std::pair<std::size_t, std::shared_ptr<symbol_table::Symbol>>;

std::vector<Hit>::iterator tablePlace(std::vector<Hit>& hits, std::size_t table) {
  return std::lower_bound(hits.begin(), hits.end(), table, [](const Hit& hit, std::size_t t) { return hit.first < t; });
}

}  // namespace

// Puts the hit of a table that had none into hits kept in table order, where a new walk over
// the tables would put it, and keeps their first hits as firstHitsOf would make them again.
void Linker::insertHit(TableHits& hits, std::size_t table, SymbolPtr symbol) const {
  auto at = tablePlace(hits, table);
  const std::size_t position = static_cast<std::size_t>(at - hits.begin());
  auto kept = firstHits.find(&hits);
  if (kept == firstHits.end()) {
    hits.insert(at, Hit(table, std::move(symbol)));
    return;
  }
  // The first hits point into the list: taken as places before it moves.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::pair<std::size_t, std::size_t>> places;
  places.reserve(kept->second.size());
  for (const FirstHit& first : kept->second) {
    places.emplace_back(static_cast<std::size_t>(first.first - hits.data()),
                        first.next ? static_cast<std::size_t>(first.next - hits.data()) : kNone);
  }
  hits.insert(at, Hit(table, std::move(symbol)));
  const auto moved = [&](std::size_t place) { return &hits[place >= position ? place + 1 : place]; };
  std::vector<FirstHit>& firsts = kept->second;
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    firsts[i].first = moved(places[i].first);
    firsts[i].next = places[i].second == kNone ? nullptr : moved(places[i].second);
  }
  const Hit* added = &hits[position];
  auto same = std::find_if(firsts.begin(), firsts.end(),
                           [&](const FirstHit& first) { return first.first->second->name == added->second->name; });
  // A new name takes its place among the first hits by where it stands in the list: made again.
  if (same == firsts.end() || same->first->first == table) {
    firstHits.erase(kept);
    return;
  }
  if (table < same->first->first) {
    same->next = same->first;
    same->first = added;
  } else if (!same->next || table < same->next->first) {
    same->next = added;
  }
}

// Every file that imports a module gains it as a head in its import scope: dropping the kept
// answers of that head would make each file walk every table again, the files squared in all.
// Where the table had no hit for the head and now hits a module, the hits of that table are
// put in place instead, in table order, each list as a new walk would make it. Any other change
// drops the head (false).
bool Linker::addImportedHead(const symbol_table::Scope& importScope, const std::string& name) {
  auto known = tableHits.find(name);
  if (known == tableHits.end()) return false;
  HeadHits& ofHead = *known->second;
  const std::size_t table = tableOfImportScope(importScope);
  if (table == kSharedImportScope) return false;  // two tables changed
  if (table == symbolTables.size()) return false;
  auto place = tablePlace(ofHead.heads, table);
  ++importScopeEntriesSearched_;
  if (place != ofHead.heads.end() && place->first == table) return false;
  const symbol_table::QualifiedName headName(ofHead.head);
  SymbolPtr head =
      symbol_table::lookupQualified(symbolTables[table]->globalScope.get(), headName, symbol_table::NoLookupOptions);
  if (!head || head->kind != symbol_table::ModuleKind) return false;
  const auto& memberScope = static_cast<const symbol_table::MemberedSymbol&>(*head).memberScope;
  const std::size_t position = static_cast<std::size_t>(tablePlace(ofHead.heads, table) - ofHead.heads.begin());
  insertHit(ofHead.heads, table, head);
  ++headHitsMade_;
  for (std::size_t& other : ofHead.otherHeads) {
    if (other >= position) ++other;
  }
  if (ofHead.membersIndexed && memberScope) {
    for (const auto& [key, symbol] : memberScope->symbols->entries()) {
      if (!symbol) continue;
      insertHit(ofHead.moduleMembers[key.str()], table, symbol);
      ++headHitsMade_;
    }
  }
  for (auto& [pathName, path] : ofHead.modulePaths) {
    if (!path->indexed) continue;  // some table gives no module: so it stays
    const std::string text = dottedName(ofHead.head, path->name);
    SymbolPtr found =
        symbol_table::lookupQualifiedRest(head, symbol_table::QualifiedName(text), symbol_table::NoLookupOptions);
    if (!found) continue;
    const bool module = found->kind == symbol_table::ModuleKind && !found->isExternal();
    const bool endsWalk = found->isExternal() || found->kind == symbol_table::ClassKind ||
                          found->kind == symbol_table::InterfaceKind || found->kind == symbol_table::EnumKind;
    if (endsWalk) {
      for (const auto& entry : path->members) firstHits.erase(&entry.second);
      path->members.clear();
      path->indexed = false;
      continue;
    }
    if (!module) continue;
    const auto& scope = static_cast<const symbol_table::MemberedSymbol&>(*found).memberScope;
    if (!scope) continue;
    for (const auto& [key, symbol] : scope->symbols->entries()) {
      if (!symbol) continue;
      insertHit(path->members[key.str()], table, symbol);
      ++headHitsMade_;
    }
  }
  for (auto& [fqn, hits] : ofHead.names) {
    const std::size_t dot = fqn.find('.');
    const std::string_view member = std::string_view(fqn).substr(dot + 1);
    SymbolPtr found;
    if (member.find('.') != std::string_view::npos) {
      found = symbol_table::lookupQualifiedRest(head, symbol_table::QualifiedName(fqn), symbol_table::NoLookupOptions);
    } else if (memberScope) {
      // As the index of members gives it: the entry of the module's scope.
      auto members = ofHead.moduleMembers.find(member);
      if (members != ofHead.moduleMembers.end()) {
        auto mine = tablePlace(members->second, table);
        ++importScopeEntriesSearched_;
        if (mine != members->second.end() && mine->first == table) found = mine->second;
      }
    }
    if (!found) continue;
    insertHit(hits, table, std::move(found));
  }
  return true;
}

// Only the table whose import scope took the name can answer otherwise for that head, and
// only where its own declarations lack the name.
bool Linker::headHitUnchanged(const symbol_table::Scope& importScope, const std::string& name) const {
  auto known = tableHits.find(name);
  if (known == tableHits.end()) return true;  // nothing kept depends on the head
  std::size_t i = tableOfImportScope(importScope);
  if (i == kSharedImportScope) i = firstTableOfImportScope(importScope);
  if (i == symbolTables.size()) return false;
  // The heads are kept in table order, one hit per table at most.
  const TableHits& heads = known->second->heads;
  auto hit = std::lower_bound(heads.begin(), heads.end(), i,
                              [](const auto& entry, std::size_t t) { return entry.first < t; });
  ++importScopeEntriesSearched_;
  const symbol_table::Symbol* was = hit != heads.end() && hit->first == i ? hit->second.get() : nullptr;
  const symbol_table::QualifiedName head(known->second->head);
  return symbol_table::lookupQualified(symbolTables[i]->globalScope.get(), head, symbol_table::NoLookupOptions)
             .get() == was;
}

// Each file's import scope is its own: found by a map made at the first question, not by a
// walk over every table for each name a file imports (the files squared in all).
std::size_t Linker::tableOfImportScope(const symbol_table::Scope& importScope) const {
  if (importScopeTables_.empty()) {
    for (std::size_t i = 0; i < symbolTables.size(); ++i) {
      ++importScopeEntriesSearched_;
      if (!symbolTables[i] || !symbolTables[i]->importScope) continue;
      auto [slot, added] = importScopeTables_.try_emplace(symbolTables[i]->importScope.get(), i);
      if (!added) slot->second = kSharedImportScope;
    }
  }
  auto found = importScopeTables_.find(&importScope);
  return found == importScopeTables_.end() ? symbolTables.size() : found->second;
}

std::size_t Linker::firstTableOfImportScope(const symbol_table::Scope& importScope) const {
  for (std::size_t i = 0; i < symbolTables.size(); ++i) {
    if (symbolTables[i] && symbolTables[i]->importScope.get() == &importScope) return i;
  }
  return symbolTables.size();
}

void Linker::addBase(symbol_table::Struct& derived, symbol_table::Struct* base) {
  const std::uint64_t before = symbol_table::lookupGeneration();
  const bool kept = tableHitsGeneration == before;
  const bool resolvedKept = resolvedNamesGeneration == before;
  derived.addBase(base);
  if (!kept) return;
  for (auto& entry : tableHits) entry.second->names.clear();
  firstHits.clear();
  tableHitsGeneration = symbol_table::lookupGeneration();
  if (!resolvedKept) return;
  // The rest was resolved from heads and module members alone.
  for (auto entry = resolvedNames.begin(); entry != resolvedNames.end();) {
    entry = entry->second.throughNames ? resolvedNames.erase(entry) : std::next(entry);
  }
  resolvedNamesGeneration = tableHitsGeneration;
}

const std::vector<Linker::FirstHit>& Linker::firstHitsOf(const TableHits& hits) const {
  auto [slot, added] = firstHits.try_emplace(&hits);
  std::vector<FirstHit>& firsts = slot->second;
  if (!added) return firsts;
  std::unordered_map<std::string_view, std::size_t> byName;
  for (const auto& hit : hits) {
    auto [known, fresh] = byName.try_emplace(hit.second->name, firsts.size());
    if (fresh) {
      firsts.push_back({&hit, nullptr});
      continue;
    }
    FirstHit& first = firsts[known->second];
    if (hit.first == first.first->first) continue;
    if (hit.first < first.first->first) {
      first.next = first.first;
      first.first = &hit;
    } else if (!first.next || hit.first < first.next->first) {
      first.next = &hit;
    }
  }
  return firsts;
}

// Table by table, each in the order of the candidates; the first symbol of each qualified name.
std::vector<ResolvedCandidate> Linker::resolveCandidates(const std::vector<ImportCandidate>& candidates,
                                                         const symbol_table::SymbolTable* leftOut) const {
  struct Hit {
    std::size_t table;
    std::size_t candidate;
    const SymbolPtr* symbol;
  };
  if (tableHitsGeneration != symbol_table::lookupGeneration()) {
    tableHits.clear();
    firstHits.clear();
    tableHitsGeneration = symbol_table::lookupGeneration();
  }
  // Lookups change nothing: the kept answers stay in place while the hits point into them.
  std::vector<Hit> hits;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const TableHits& all = hitsOf(candidates[c]);
    for (const FirstHit& first : firstHitsOf(all)) {
      const std::pair<std::size_t, SymbolPtr>* hit = first.first;
      if (symbolTables[hit->first].get() == leftOut) hit = first.next;
      if (hit && symbolTables[hit->first].get() == leftOut) {
        // Two tables alike: the plain way, over all the hits of that name.
        hit = nullptr;
        for (const auto& other : all) {
          if (other.second->name == first.first->second->name && symbolTables[other.first].get() != leftOut &&
              (!hit || other.first < hit->first)) {
            hit = &other;
          }
        }
      }
      if (hit) hits.push_back({hit->first, c, &hit->second});
    }
  }
  candidateHitsSorted_ += hits.size();
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    return a.table != b.table ? a.table < b.table : a.candidate < b.candidate;
  });
  std::vector<ResolvedCandidate> resolved;
  for (const Hit& hit : hits) {
    const SymbolPtr& symbol = *hit.symbol;
    const bool seen = std::any_of(resolved.begin(), resolved.end(),
                                  [&](const ResolvedCandidate& r) { return r.symbol->name == symbol->name; });
    if (!seen) {
      const ImportCandidate& candidate = candidates[hit.candidate];
      resolved.push_back({symbol, candidate.preferred, candidate.viaEnclosingModule});
    }
  }
  return resolved;
}

}  // namespace kelv::frontend
