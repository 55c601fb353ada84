#include "frontend/link/module_map_builder.h"

#include <algorithm>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_casts.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

parser::Node* stripModifiers(parser::Node* node) {
  while (auto* modifier = parser::nodeAs<parser::StatementModifier>(node)) {
    node = modifier->modified.get();
  }
  return node;
}

parser::Node* asNode(symbol_table::NodeBase* node) { return static_cast<parser::Node*>(node); }

bool isFunction(const Symbol& symbol) {
  return symbol.kind == symbol_table::OverloadedKind ||
         (symbol.node && symbol.node->kind == parser::NodeKind::FunctionDeclaration);
}

// Where a symbol is declared; a group stands at its first function.
const common::SourceLocation& declaredAt(const Symbol& symbol) {
  const symbol_table::NodeBase* node = symbol.node;
  if (!node && symbol.kind == symbol_table::OverloadedKind) {
    auto& group = static_cast<const symbol_table::Overloaded&>(symbol);
    if (!group.overloads.empty()) node = group.overloads.front()->node;
  }
  return node ? static_cast<const parser::Node*>(node)->getLocation() : common::SourceLocation::emptyLocation();
}

// Puts a single function in a group of its own so that groups of several declarations can join.
void groupSingleFunction(symbol_table::Scope& scope, const std::string& simpleName,
                         const std::shared_ptr<Symbol>& function) {
  if (function->kind == symbol_table::OverloadedKind) return;
  auto group = std::make_shared<symbol_table::Overloaded>(function->name);
  group->overloads.insert(function);
  scope.set(simpleName, group);
}

}  // namespace

ModuleMapBuilder::ModuleMapBuilder(common::ErrorReporter& diagnostics)
    : classes(std::make_shared<ClassMap>()), diagnostics_(diagnostics) {}

void ModuleMapBuilder::addModuleFile(parser::Program& program) {
  for (auto& statement : program.body) {
    parser::Node* node = stripModifiers(statement.get());
    auto* declaration = parser::nodeAs<parser::ModuleDeclaration>(node);
    if (!declaration) continue;
    auto module = symbol_table::sharedModule(declaration->getSymbol());
    if (!module) continue;  // no symbol table was built for this program
    if (module->memberScope) takeIn(module->name, *module->memberScope);
    registerModuleTree(*declaration);
  }
}

void ModuleMapBuilder::takeIn(const std::string& moduleName, symbol_table::Scope& source) {
  MergedDeclarations& declarations = merged_[moduleName];
  if (!declarations.rank.emplace(&source, declarations.rank.size()).second) return;
  // The earlier declaration that shares a name, paired with the name's entry. Merged in the
  // order of the earlier declarations, then of the entries, as a walk over every pair would.
  struct Pair {
    std::size_t rank;
    std::size_t entry;
    symbol_table::Scope* target;
  };
  std::vector<Pair> pairs;
  const auto& entries = source.symbols->entries();
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    names.emplace_back(entries[i].first);
    Holders& holders = declarations.holders[names.back()];
    const Symbol& own = *entries[i].second;
    const bool function = isFunction(own);
    const bool module = own.kind == symbol_table::ModuleKind;
    auto meet = [&](const std::vector<symbol_table::Scope*>& targets, bool firstOnly) {
      for (symbol_table::Scope* target : targets) {
        pairs.push_back({declarations.rank[target], i, target});
        if (firstOnly) break;
      }
    };
    meet(holders.functions, function);
    meet(holders.modules, module);
    meet(holders.others, false);
    (function ? holders.functions : module ? holders.modules : holders.others).push_back(&source);
  }
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair& a, const Pair& b) { return a.rank != b.rank ? a.rank < b.rank : a.entry < b.entry; });
  for (const Pair& pair : pairs) mergeMember(*pair.target, source, names[pair.entry]);
}

void ModuleMapBuilder::registerModuleTree(parser::ModuleDeclaration& declaration) {
  auto module = symbol_table::sharedModule(declaration.getSymbol());
  if (!module) return;
  registerModule(module);
  for (auto& statement : declaration.body) {
    parser::Node* node = stripModifiers(statement.get());
    if (!node) continue;
    if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(node)) {
      registerModuleTree(*module);
    } else if (auto* klass = parser::nodeAs<parser::ClassDeclaration>(node)) {
      auto cls = symbol_table::sharedClass(klass->getSymbol());
      if (cls) registerClass(cls);
    }
  }
}

void ModuleMapBuilder::registerModule(const std::shared_ptr<symbol_table::Module>& module) {
  ModuleRecord record;
  record.module = module;
  record.declaration = module->node ? static_cast<parser::ModuleDeclaration*>(asNode(module->node)) : nullptr;
  if (record.declaration && record.declaration->location) record.file = record.declaration->location->file;
  modules.getOrCreate(module->name).records.push_back(std::move(record));
  if (module->memberScope) {
    ModuleScopes& declared = scopesByModule_[module->name];
    if (declared.known.insert(module->memberScope.get()).second) declared.scopes.push_back(module->memberScope.get());
  }
  const std::size_t dot = module->name.rfind('.');
  if (dot != std::string::npos) modules.getOrCreate(module->name.substr(0, dot)).childModules.push_back(module->name);
}

void ModuleMapBuilder::registerClass(const std::shared_ptr<symbol_table::Class>& cls) {
  classes->insert(cls->name, cls);
  if (cls->memberScope) registerClassesInScope(*cls->memberScope);
}

void ModuleMapBuilder::registerClassesInScope(const symbol_table::Scope& scope) {
  for (const auto& entry : scope.symbols->entries()) {
    if (entry.second->kind == symbol_table::ClassKind) {
      registerClass(std::static_pointer_cast<symbol_table::Class>(entry.second->getShared()));
    }
  }
}

void ModuleMapBuilder::registerClassesInScope(const symbol_table::SymbolTable& table) {
  if (table.globalScope) registerClassesInScope(*table.globalScope);
}

void ModuleMapBuilder::attachClassMap(Programs& programs) {
  for (auto& program : programs) setProgramInfo(*program, classes);
}

// target is the scope of an earlier declaration of source's module; both hold the name.
void ModuleMapBuilder::mergeMember(symbol_table::Scope& target, symbol_table::Scope& source, const std::string& name) {
  ++memberPairsMet_;
  // Found afresh: grouping replaces the entries of both scopes.
  const std::shared_ptr<Symbol> s = source.find(name);
  const std::shared_ptr<Symbol> t = target.find(name);
  if (!s || !t || t == s) return;  // two declarations of one file share their scope
  const bool tIsModule = t->kind == symbol_table::ModuleKind;
  const bool sIsModule = s->kind == symbol_table::ModuleKind;
  if (tIsModule && sIsModule) {
    // Nested modules merge through their own declarations: the first of them is taken in when
    // a second one meets it, and each later one merges with all that came before at once.
    auto& inner = static_cast<symbol_table::Module&>(*t);
    auto& outer = static_cast<symbol_table::Module&>(*s);
    if (inner.memberScope && outer.memberScope) {
      takeIn(inner.name, *inner.memberScope);
      takeIn(outer.name, *outer.memberScope);
    }
    return;
  }
  if (!tIsModule && !sIsModule && isFunction(*t) && isFunction(*s)) {
    groupSingleFunction(target, name, t);
    groupSingleFunction(source, name, s);
    return;
  }
  diagnostics_.report(diag::DuplicateModuleMember, {declaredAt(*t), declaredAt(*s)}, arg::member(t->name));
}

void ModuleMapBuilder::mergeModuleScopes() {
  for (auto& [name, entry] : modules) {
    auto& records = entry.records;
    if (records.empty()) continue;
    if (records.size() == 1) {
      ModuleRecord& record = records.front();
      record.module->mergedScope = record.module->memberScope;
      if (record.declaration) annotation::setModuleInfoValue(*record.declaration, record.declaration);
      continue;
    }
    auto merged = symbol_table::Scope::createRoot();
    for (ModuleRecord& record : records) {
      record.module->mergedScope = merged;
      if (record.declaration) annotation::setModuleInfoValue(*record.declaration, records.front().declaration);
    }
    auto declared = scopesByModule_.find(name);
    if (declared == scopesByModule_.end()) continue;  // no declaration has a scope
    // Copying a scope a second time would add nothing: the first copy's entries win.
    for (symbol_table::Scope* scope : declared->second.scopes) merged->copyEntriesFrom(*scope);
    shareOverloadSets(*merged, declared->second);
  }
}

// Every function group of the declarations whose name is a group in the merged scope gets the
// one set of all same-named overloads, filled in declaration order. A declaration whose entry
// of that name is not a group holds a duplicate, reported as 107, and is passed over.
void ModuleMapBuilder::shareOverloadSets(symbol_table::Scope& merged, const ModuleScopes& declared) {
  std::unordered_map<const Symbol*, std::shared_ptr<symbol_table::SymbolSet>> sets;  // by merged group
  for (symbol_table::Scope* scope : declared.scopes) {
    for (const auto& [memberName, own] : scope->symbols->entries()) {
      if (own->kind != symbol_table::OverloadedKind) continue;
      const std::shared_ptr<Symbol> member = merged.find(memberName);
      if (!member || member->kind != symbol_table::OverloadedKind) continue;
      auto& shared = sets[member.get()];
      if (!shared) shared = std::make_shared<symbol_table::SymbolSet>();
      auto& group = static_cast<symbol_table::Overloaded&>(*own);
      group.sharedOverloads = shared;
      for (const auto& function : group.overloads) shared->insert(function);
    }
  }
}

void setProgramInfo(parser::Program& program, const std::shared_ptr<ClassMap>& classes) {
  parser::writeAnnotation<linker_annotation::ProgramInfo>(program).classes = classes;
}

ClassMap* getProgramInfo(const parser::Program& program) {
  auto* info = parser::readAnnotation<linker_annotation::ProgramInfo>(program);
  return info ? info->classes.get() : nullptr;
}

}  // namespace kelv::frontend
