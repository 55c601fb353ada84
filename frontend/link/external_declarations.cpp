#include "frontend/link/external_declarations.h"

#include <unordered_map>

#include "parser/parse.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace {

struct ExternalDeclaration {
  std::shared_ptr<symbol_table::Symbol> symbol;
  std::unique_ptr<parser::Program> program;  // never linked, typed or emitted
};

std::unordered_map<std::string, ExternalDeclaration>& cache() {
  static std::unordered_map<std::string, ExternalDeclaration> declarations;
  return declarations;
}

}  // namespace

std::shared_ptr<symbol_table::Symbol> getExternalDeclaration(const std::string& name) {
  auto& declarations = cache();
  if (auto it = declarations.find(name); it != declarations.end()) return it->second.symbol;
  // Library code without a file: its locations never point into a user's source.
  auto program = parser::parseShared("external " + name + ";", nullptr, parser::LibrarySourceOption);
  auto symbol = program->symbolTable ? program->symbolTable->globalScope->find(name) : nullptr;
  declarations.emplace(name, ExternalDeclaration{symbol, std::move(program)});
  return symbol;
}

}  // namespace kelv::frontend
