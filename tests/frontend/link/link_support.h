#pragma once
// Runs the first link stages over sample sources, in the compiler's order.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/file_types.h"
#include "frontend/link/linker.h"
#include "frontend/link/module_map_builder.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol_table.h"
#include "tests/symbol_table/support.h"

namespace kelv::symbol_table::testing {

struct Linked {
  frontend::Programs programs;
  common::ErrorReporter diagnostics;
  std::unique_ptr<frontend::IFileTypes> fileTypes;
  std::unique_ptr<frontend::ModuleMapBuilder> builder;

  parser::Program& program(std::size_t index) { return *programs.at(index); }
  std::vector<std::uint32_t> errorCodes() const {
    std::vector<std::uint32_t> codes;
    for (const auto& error : diagnostics.errors) codes.push_back(error.code);
    return codes;
  }
};

// Sources are (path, text) pairs; every one must parse.
inline std::unique_ptr<Linked> parseAll(const std::vector<std::pair<std::string, std::string>>& sources) {
  auto linked = std::make_unique<Linked>();
  for (const auto& [path, text] : sources) {
    auto program = parseSource(text, path);
    if (!program) return nullptr;
    linked->programs.push_back(std::move(program));
  }
  return linked;
}

// File kinds, module map, class map, default constructors and merged module scopes.
inline std::unique_ptr<Linked> link(const std::vector<std::pair<std::string, std::string>>& sources) {
  auto linked = parseAll(sources);
  if (!linked) return nullptr;
  linked->fileTypes = frontend::IFileTypes::create(false);
  linked->fileTypes->compute(linked->diagnostics, linked->programs);
  linked->builder = std::make_unique<frontend::ModuleMapBuilder>(linked->diagnostics);
  for (auto& program : linked->programs) {
    if (linked->fileTypes->getFileType(*program) == frontend::FileType::Module)
      linked->builder->addModuleFile(*program);
  }
  if (parser::Program* main = linked->fileTypes->getMainFile()) {
    linked->builder->registerClassesInScope(*main->symbolTable->globalScope);
  }
  linked->builder->attachClassMap(linked->programs);
  frontend::insertDefaultConstructors(linked->programs);
  linked->builder->mergeModuleScopes();
  return linked;
}

// The declaration statement at a path of indexes: top-level index, then member indexes of
// module, class and interface bodies, looking through statement modifiers.
inline parser::Node* statementAt(parser::Program& program, std::vector<std::size_t> path) {
  auto strip = [](parser::Node* node) {
    while (auto* modifier = parser::nodeAs<parser::StatementModifier>(node)) {
      node = modifier->modified.get();
    }
    return node;
  };
  parser::Node* node = strip(program.body.at(path.at(0)).get());
  for (std::size_t i = 1; i < path.size(); ++i) {
    if (auto* module = parser::nodeAs<parser::ModuleDeclaration>(node)) {
      node = strip(module->body.at(path[i]).get());
    } else if (auto* structure = parser::asStructure(*node)) {
      node = strip(structure->body.at(path[i]).get());
    } else {
      return nullptr;
    }
  }
  return node;
}

}  // namespace kelv::symbol_table::testing
