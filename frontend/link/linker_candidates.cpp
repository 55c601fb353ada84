// What a name might denote through the modules around it and the modules its file imports.
#include <algorithm>
#include <unordered_set>

#include "common/string_utils.h"
#include "frontend/link/linker.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

std::string Linker::enclosingModuleName(parser::Node& node) const {
  auto scope = node.scope.lock();
  std::string name = scope ? scope->name : std::string();
  while (!name.empty() && !stdlibSymbols.hasModule(name)) {
    const std::size_t dot = name.rfind('.');
    name = dot == std::string::npos ? std::string() : name.substr(0, dot);
  }
  return name;
}

std::vector<ImportCandidate> Linker::collectCandidates(parser::Named& reference, const std::string& enclosingModule,
                                                       const ImportInfo& info, bool importsOnly) const {
  const std::string& simple = reference.name;
  const std::vector<std::string> written = common::split(qualifiedTypeNameOfType(reference), '.');
  const bool qualified = written.size() > 1;
  std::vector<ImportCandidate> candidates;
  bool found = false;

  if (!importsOnly) {
    // The same file is the same program: library trees carry no locations to compare.
    const ModuleEntry* entry = stdlibSymbols.moduleMap().find(simple);
    parser::Program* program = getEnclosingProgram(&reference.node());
    if (entry && program) {
      const bool sameFile = std::any_of(entry->records.begin(), entry->records.end(), [&](const ModuleRecord& record) {
        return record.declaration && getEnclosingProgram(record.declaration) == program;
      });
      if (sameFile) {
        candidates.push_back({simple, true});
        found = true;
      }
    }
  }

  const auto matchImport = [&](const std::string& module, bool enclosing) {
    if (!module.empty()) candidates.push_back({module + "." + simple, false, enclosing});
    const std::vector<std::string> parts = common::split(module, '.');
    if (qualified) {
      const std::size_t k = written.size() - 1;
      const std::size_t n = std::min(k, parts.size());
      for (std::size_t j = 0; j < n; ++j) {
        // The written components 0..j name the last j + 1 components of the module.
        const std::size_t offset = parts.size() - (j + 1);
        if (!std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(j + 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(offset))) {
          continue;
        }
        const std::string prefix =
            common::join(std::vector<std::string>(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(offset)),
                         ".");
        if (prefix.empty()) {
          if (found) break;
          found = true;
          candidates.push_back({simple, true, enclosing});
        } else {
          candidates.push_back({prefix + "." + simple, false, enclosing});
        }
      }
    } else if (!found && !parts.empty() && parts.back() == simple) {
      found = true;
      candidates.push_back({module, true, enclosing});
    }
  };
  for (const auto& import : info.imports) matchImport(import.first, false);
  if (!importsOnly) matchImport(enclosingModule, true);
  return candidates;
}

std::vector<ResolvedCandidate> Linker::resolveCandidates(const std::vector<ImportCandidate>& candidates,
                                                         const symbol_table::SymbolTable* leftOut) const {
  std::vector<ResolvedCandidate> resolved;
  if (candidates.empty()) return resolved;
  // Each name is interned once for all the tables.
  std::vector<symbol_table::QualifiedName> names;
  names.reserve(candidates.size());
  for (const ImportCandidate& candidate : candidates) names.emplace_back(candidate.fqn);
  std::unordered_set<std::string> seen;
  for (const auto& table : symbolTables) {
    if (!table || table.get() == leftOut) continue;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      auto symbol = symbol_table::lookupQualified(table->globalScope.get(), names[i], symbol_table::NoLookupOptions);
      if (symbol && seen.insert(symbol->name).second) {
        resolved.push_back({symbol, candidates[i].preferred, candidates[i].viaEnclosingModule});
      }
    }
  }
  return resolved;
}

}  // namespace kelv::frontend
