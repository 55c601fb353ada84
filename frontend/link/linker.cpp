#include "frontend/link/linker.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/intrinsics.h"
#include "frontend/link/link_helpers.h"
#include "frontend/link/simplifier_after_linker.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/parser_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;

// Where a symbol is declared; a group stands at its first function.
common::SourceLocation declarationLocation(const Symbol& symbol) {
  const Symbol* declared = &symbol;
  if (symbol.kind == symbol_table::OverloadedKind) {
    auto& set = symbol_table::getOverloadSet(const_cast<Symbol&>(symbol));
    if (set.empty()) return common::SourceLocation::emptyLocation();
    declared = set.front().get();
  }
  if (!declared->node) return common::SourceLocation::emptyLocation();
  return parser::symbolNode(*declared)->getLocation();
}

// Read in place: the programs being linked hold their scopes.
const symbol_table::Scope* scopeOf(parser::Named& reference) { return reference.node().scope.get(); }

// The module an import of `name` binds its first component to; null when the map lacks it.
Linker::SymbolPtr importedHeadModule(StdlibSymbols& stdlib, const std::string& head) {
  const ModuleEntry* entry = stdlib.moduleMap().find(head);
  if (!entry || entry->records.empty()) return nullptr;
  return entry->records.front().module;
}

}  // namespace

const parser::ImportStatement* ImportInfo::find(const std::string& fqn) const {
  for (const auto& [name, statement] : imports) {
    if (name == fqn) return statement;
  }
  return nullptr;
}

// Plain lookup from the reference's scope, except for what the import scope holds through an
// enclosing module: it keeps the first binding of a simple name, made for a reference in some
// module, and must not hand that module's member to references elsewhere. Such a name yields
// to a member of the reference's own module declared in another file (`merged` is then set),
// and is not seen at all from outside the module it was bound for.
Linker::SymbolPtr Linker::lookupFromScope(parser::Named& reference, bool* merged) {
  auto scope = scopeOf(reference);
  if (!scope) return nullptr;
  const symbol_table::QualifiedName name(reference.name);
  const symbol_table::Scope* at = nullptr;
  auto local = symbol_table::lookupQualified(scope, name, symbol_table::NoLookupOptions, &at);
  if (!local) return nullptr;
  // Skipping import scopes, the walk reaches the same scope unless it is one, and the scopes
  // before it lacked the name already.
  if (!at->isImportScope || symbol_table::lookupQualified(at->parent.get(), name, symbol_table::SkipImportScope)) {
    return local;
  }
  auto member = symbol_table::lookupQualified(scope, name, symbol_table::SkipImportScope | symbol_table::MergedModules);
  if (hasQualifiedName(reference, member, 1)) {
    if (merged) *merged = true;
    return member;
  }
  if (moduleBoundNames.empty()) return local;
  parser::Program* program = getEnclosingProgram(&reference.node());
  if (!program || !program->symbolTable) return local;
  auto bound = moduleBoundNames.find(program->symbolTable->importScope.get());
  if (bound == moduleBoundNames.end()) return local;
  auto entry = bound->second.find(reference.name);
  if (entry == bound->second.end() || entry->second == enclosingModuleName(reference.node())) return local;
  return nullptr;
}

Linker::Linker(std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables, StdlibSymbols& stdlib,
               common::ErrorReporter& reporter, bool withoutStandardLibrary)
    : diagnostics(reporter),
      symbolTables(std::move(tables)),
      stdlibSymbols(stdlib),
      noStandardLibrary(withoutStandardLibrary) {
  if (!noStandardLibrary) objectClass = stdlibSymbols.getObjectClass();
}

Linker::~Linker() = default;

const ImportInfo& Linker::getImportInfo(parser::Program& program) {
  auto& slot = importInfos[&program];
  if (slot) return *slot;
  slot = std::make_unique<ImportInfo>();
  ImportInfo& info = *slot;
  for (auto& statement : program.body) {
    if (!statement || statement->kind != parser::NodeKind::ImportStatement) continue;
    auto& import = parser::nodeCast<parser::ImportStatement>(*statement);
    if (!import.name || !isDottedName(import.name.get())) continue;
    const std::string fqn = getDottedName(*import.name);
    if (stdlibSymbols.hasModule(fqn)) {
      if (const parser::ImportStatement* earlier = info.find(fqn)) {
        diagnostics.report(diag::ModuleImportedTwice, {import.getLocation(), earlier->getLocation()}, arg::module(fqn));
        continue;
      }
      parser::Identifier* head = parser::baseIdentifierOfMemberChain(import.name.get());
      if (auto module = importedHeadModule(stdlibSymbols, head->name)) global_annotation::setSymbol(*head, module);
      info.imports.emplace_back(fqn, &import);
      continue;
    }
    bool found = false;
    for (const auto& table : symbolTables) {
      if (table && symbol_table::lookupQualified(table->globalScope, fqn, symbol_table::NoLookupOptions)) {
        found = true;
        break;
      }
    }
    diagnostics.report(found ? diag::ImportNotModule : diag::ModuleNotFound, {import.getLocation()}, arg::fqn(fqn));
  }
  std::string list;
  for (const auto& import : info.imports) list.append(import.first).append(1, '\n');
  info.listNumber = importListNumbers.try_emplace(std::move(list), static_cast<std::uint32_t>(importListNumbers.size()))
                        .first->second;
  return info;
}

Linker::SymbolPtr Linker::lookupName(parser::Named& reference, parser::Program& program) {
  const ImportInfo& info = getImportInfo(program);
  if (isIntrinsicReference(reference)) return stdlibSymbols.getExternalDeclaration(reference.name);
  if (SymbolPtr local = lookupFromScope(reference)) return local;
  const auto& resolved = resolveThroughImports(reference, info);
  return resolved.size() == 1 ? resolved.front().symbol : nullptr;
}

// Each reference carries its own binding: the import scope keeps the first symbol of a simple
// name only, which would hand one module's member to every later same-named reference.
void Linker::bindThroughImports(parser::Named& reference, parser::Program& program, const ResolvedCandidate& chosen) {
  global_annotation::setSymbol(reference.node(), chosen.symbol);
  if (!program.symbolTable) return;
  auto& importScope = *program.symbolTable->importScope;
  if (importScope.find(reference.name)) return;
  addToImportScope(importScope, reference.name, chosen.symbol);
  if (chosen.viaEnclosingModule) {
    moduleBoundNames[&importScope][reference.name] = enclosingModuleName(reference.node());
  }
}

bool Linker::resolveReference(parser::Named& reference, parser::Program& program) {
  if (isIntrinsicReference(reference) && processIntrinsicCall(reference)) return true;
  bool merged = false;
  const SymbolPtr local = lookupFromScope(reference, &merged);
  if (merged) global_annotation::setSymbol(reference.node(), local);
  if (local && (merged || hasQualifiedName(reference, local, 0))) {
    return true;
  }
  // The file's own module, whose member another file declares: the module is one, as if its
  // declarations shared a file, and no search through the other files' tables is needed.
  if (local && local->kind == symbol_table::ModuleKind && hasQualifiedName(reference, local, 1)) return true;

  const auto& resolved = resolveThroughImports(reference, getImportInfo(program));
  if (resolved.size() == 1) {
    bindThroughImports(reference, program, resolved.front());
    return true;
  }
  if (resolved.empty()) {
    if (!local || local->kind == symbol_table::ModuleKind) {
      attachConflictSymbol(reference, local);
      diagnostics.reportUndeclaredName(reference);
    }
    return false;
  }
  std::vector<ResolvedCandidate> preferred;
  for (const auto& candidate : resolved) {
    if (candidate.preferred) preferred.push_back(candidate);
  }
  if (preferred.size() == 1) {
    const SymbolPtr& chosen = preferred.front().symbol;
    const SymbolPtr& other = resolved[0].symbol != chosen ? resolved[0].symbol : resolved[1].symbol;
    diagnostics.report(diag::ImportedSymbolConflict,
                       {reference.getLocation(), declarationLocation(*chosen), declarationLocation(*other)},
                       arg::fqn1(chosen->name), arg::fqn2(other->name));
    bindThroughImports(reference, program, preferred.front());
    return false;
  }
  const auto& pair = preferred.size() >= 2 ? preferred : resolved;
  reportAmbiguousImport(reference, local, pair[0].symbol, pair[1].symbol);
  return false;
}

// Later phases find the reference unbound but know what plain lookup saw.
void Linker::attachConflictSymbol(parser::Named& reference, const SymbolPtr& local) {
  if (!local) return;
  global_annotation::setSymbol(reference.node(),
                               std::make_shared<Symbol>(symbol_table::Conflict, local->name, local->node));
}

void Linker::reportAmbiguousImport(parser::Named& reference, const SymbolPtr& local, const SymbolPtr& first,
                                   const SymbolPtr& second) {
  attachConflictSymbol(reference, local);
  diagnostics.report(diag::ImportConflict,
                     {reference.getLocation(), declarationLocation(*first), declarationLocation(*second)},
                     arg::fqn1(first->name), arg::fqn2(second->name));
}

void Linker::checkConflicts(parser::Program& program, const ImportInfo& info) {
  auto* conflicts = parser::readAnnotation<parser::annotation::NodeToCheckForConflict>(program);
  if (!conflicts) return;
  // Only imports bring names to clash with: a file without any has nothing to check.
  if (info.imports.empty()) {
    conflicts->nodes = parser::annotation::NodeSet();
    return;
  }
  const std::string noEnclosingModule;
  std::vector<ImportCandidate> candidates;
  // The files' declarations repeat a few names (fields, parameters, locals of like classes):
  // what the imports give for a name as written is kept while no lookup changes (reporting
  // changes none).
  // A name of one part goes by its atom, a longer one by its text.
  std::unordered_map<const void*, std::vector<ResolvedCandidate>> bySimpleName;
  std::unordered_map<std::string, std::vector<ResolvedCandidate>> byWrittenName;
  std::uint64_t generation = symbol_table::lookupGeneration();
  for (parser::Node* node : conflicts->nodes.items()) {
    auto* name = parser::asNamed(node);
    if (!name) continue;
    if (generation != symbol_table::lookupGeneration()) {
      bySimpleName.clear();
      byWrittenName.clear();
      generation = symbol_table::lookupGeneration();
    }
    std::vector<ResolvedCandidate>* slot = nullptr;
    bool added = false;
    const bool onePart = isWrittenAsOnePart(*name);
    std::string written;
    if (onePart) {
      auto entry = bySimpleName.try_emplace(name->name.record());
      slot = &entry.first->second;
      added = entry.second;
    } else {
      written = qualifiedTypeNameOfType(*name);
      auto entry = byWrittenName.try_emplace(name->name.str() + '\0' + written);
      slot = &entry.first->second;
      added = entry.second;
    }
    if (added) {
      collectCandidates(*name, noEnclosingModule, info, true, candidates, onePart ? nullptr : &written);
      *slot = resolveCandidates(candidates, program.symbolTable.get());
    }
    const std::vector<ResolvedCandidate>& resolved = *slot;
    if (resolved.empty()) continue;
    // The declaration's own symbol: a named function expression declares its name in its own
    // scope, not in the one it stands in.
    auto* declaration = parser::asSymboled(node->parent);
    const SymbolPtr own = declaration ? declaration->getSymbol() : nullptr;
    if (!own) continue;
    const SymbolPtr& other = resolved.front().symbol;
    if ((other->kind == symbol_table::ClassKind || other->kind == symbol_table::InterfaceKind) &&
        isMemberSymbolOf(*own, *other)) {
      continue;
    }
    const std::vector<common::SourceLocation> at = {node->getLocation(), declarationLocation(*other)};
    if (other->name.find('.') != std::string::npos) {
      diagnostics.report(diag::ShadowsQualified, at, arg::fqn1(own->name), arg::fqn2(other->name));
    } else if (own->kind == symbol_table::ModuleKind) {
      diagnostics.report(diag::Shadows, at, arg::fqn1(own->name), arg::fqn2(other->name));
    } else {
      diagnostics.report(diag::SymbolConflict, at, arg::fqn1(own->name), arg::fqn2(other->name));
    }
  }
  // Consumed: the set is emptied, its storage given back, in place of removing the annotation.
  conflicts->nodes = parser::annotation::NodeSet();
}

void Linker::linkProgram(parser::Program& program) {
  const ImportInfo& info = getImportInfo(program);
  if (auto* relocate = parser::annotation::RelocateInfo::get(program)) {
    for (const auto* set : {&relocate->firstNodeSet, &relocate->secondNodeSet}) {
      const std::vector<parser::Node*> references = set->items();  // bindings may not touch the set
      for (parser::Node* node : references) {
        if (auto* named = parser::asNamed(node)) resolveReference(*named, program);
      }
    }
    parser::annotation::RelocateInfo::clearSets(program);
  }
  checkConflicts(program, info);
  if (!program.symbolTable) return;
  for (const auto& [fqn, statement] : info.imports) {
    parser::Identifier* head = parser::baseIdentifierOfMemberChain(statement->name.get());
    if (auto module = importedHeadModule(stdlibSymbols, head->name)) {
      addToImportScope(*program.symbolTable->importScope, head->name, module);
    }
  }
}

void Linker::runSimplifierAfterLinker() {
  auto simplifier = createSimplifierAfterLinker();
  simplifier->unwrap(forceInlineDeclarators);
  simplifier->removeMarkedStatements(directiveBlocks);
}

}  // namespace kelv::frontend
