/*
 * Resolves a name by parsing a one-line library program on the first request and answers later
 * ones from the map.
 */
#include "frontend/link/external_declarations.h"

#include "parser/parse.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

ExternalDeclarations::ExternalDeclarations() = default;

// Defined here because the header only forward-declares parser::Program, and destroying the map's
// unique_ptr members needs the complete type.
ExternalDeclarations::~ExternalDeclarations() = default;

std::shared_ptr<symbol_table::Symbol> ExternalDeclarations::get(const std::string& name) {
  if (auto it = declarations_.find(name); it != declarations_.end()) return it->second.symbol;
  // Library code without a file: its locations never point into a user's source.
  auto program = parser::parseShared("external " + name + ";", nullptr, parser::LibrarySourceOption);
  // A null result is stored as well, so a name without a symbol is not parsed again.
  auto symbol = program->symbolTable ? program->symbolTable->globalScope->find(name) : nullptr;
  declarations_.emplace(name, Declaration{symbol, std::move(program)});
  return symbol;
}

}  // namespace kelv::frontend
