#include "frontend/link/module_map_builder.h"

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

parser::Node* stripModifiers(parser::Node* node) {
  while (node && node->kind == parser::NodeKind::StatementModifier) {
    node = static_cast<parser::StatementModifier*>(node)->modified.get();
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
    if (!node || node->kind != parser::NodeKind::ModuleDeclaration) continue;
    auto& declaration = static_cast<parser::ModuleDeclaration&>(*node);
    auto module = std::dynamic_pointer_cast<symbol_table::Module>(declaration.getSymbol());
    if (!module) continue;  // no symbol table was built for this program
    mergeWithEarlierDeclarations(*module);
    registerModuleTree(declaration);
  }
}

// Merges the module's scope with the scopes of the earlier declarations that it has not met
// yet; further declarations in the same file share that scope and find nothing new to merge.
void ModuleMapBuilder::mergeWithEarlierDeclarations(symbol_table::Module& module) {
  if (!module.memberScope) return;
  auto found = scopesByModule_.find(module.name);
  if (found == scopesByModule_.end()) return;
  ModuleScopes& declared = found->second;
  symbol_table::Scope* source = module.memberScope.get();
  const std::size_t end = declared.scopes.size();
  // By index: merging registers nothing, yet nothing here relies on that.
  for (std::size_t i = declared.mergedWith[source]; i < end; ++i) {
    if (declared.scopes[i] != source) mergeScopeMembers(*declared.scopes[i], *source);
  }
  declared.mergedWith[source] = end;
}

void ModuleMapBuilder::registerModuleTree(parser::ModuleDeclaration& declaration) {
  auto module = std::dynamic_pointer_cast<symbol_table::Module>(declaration.getSymbol());
  if (!module) return;
  registerModule(module);
  for (auto& statement : declaration.body) {
    parser::Node* node = stripModifiers(statement.get());
    if (!node) continue;
    if (node->kind == parser::NodeKind::ModuleDeclaration) {
      registerModuleTree(static_cast<parser::ModuleDeclaration&>(*node));
    } else if (node->kind == parser::NodeKind::ClassDeclaration) {
      auto cls = std::dynamic_pointer_cast<symbol_table::Class>(static_cast<parser::ClassDeclaration&>(*node).getSymbol());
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

// target comes from an earlier declaration of the same module as source.
void ModuleMapBuilder::mergeModuleMembers(symbol_table::Module& target, symbol_table::Module& source) {
  if (target.memberScope && source.memberScope) mergeScopeMembers(*target.memberScope, *source.memberScope);
}

void ModuleMapBuilder::mergeScopeMembers(symbol_table::Scope& target, symbol_table::Scope& source) {
  // By index and by copy: grouping replaces entries of the scopes while they are walked.
  const auto& entries = source.symbols->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = entries[i].first;
    const std::shared_ptr<Symbol> s = entries[i].second;
    const std::shared_ptr<Symbol> t = target.find(name);
    if (!t || t == s) continue;  // two declarations of one file share their scope
    const bool tIsModule = t->kind == symbol_table::ModuleKind;
    const bool sIsModule = s->kind == symbol_table::ModuleKind;
    if (tIsModule && sIsModule) {
      mergeModuleMembers(static_cast<symbol_table::Module&>(*t), static_cast<symbol_table::Module&>(*s));
      continue;
    }
    if (!tIsModule && !sIsModule && isFunction(*t) && isFunction(*s)) {
      groupSingleFunction(target, name, t);
      groupSingleFunction(source, name, s);
      continue;
    }
    diagnostics_.reportError(107, {declaredAt(*t), declaredAt(*s)}, {{"member", t->name}});
  }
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
