/*
 * Takes sample sources from text to linked programs in two stages, so that a test can look at the
 * state in between. prepareLink parses the samples, picks the main file, builds the module map and
 * constructs the linker; finish then resolves forks and links names. Everything both stages share
 * lives in one FullyLinked, and a null result means a sample did not parse. The search helpers at
 * the end collect nodes from the trees.
 */
#pragma once
// The whole link step over sample sources, optionally with the embedded library appended, in
// the compiler's order.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/forks/cast_glr_resolver.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/serial/stdlib_loader.h"
#include "tests/frontend/link/link_support.h"

namespace kelv::symbol_table::testing {

struct FullyLinked : Linked {
  // Declared before the linker, which is built from it, and therefore destroyed after it.
  std::unique_ptr<frontend::StdlibSymbols> stdlib;
  std::unique_ptr<frontend::Linker> linker;

  // The steps after the linker's construction; the linker stays for inspection.
  void finish() {
    // Forks are settled in all programs first, so that linking meets a single reading and reports
    // a missing name once. Inheritance is then linked everywhere before the names of even the
    // first program, which may use classes of a later one.
    frontend::ICastGlrResolver::create(*linker)->resolve(programs);
    for (auto& program : programs) linker->linkInheritance(*program);
    for (auto& program : programs) linker->linkProgram(*program);
    linker->runSimplifierAfterLinker();
    frontend::annotateMethodOwners(programs);
  }

  // Code and text in report order, for example "1 `c' has not been declared".
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& error : diagnostics.errors) texts.push_back(std::to_string(error.code) + " " + error.message);
    return texts;
  }
};

// Library programs go behind the samples, so program(0) remains the first sample.
inline void appendLibrary(Linked& linked) {
  for (auto& program : parser::serial::loadStandardLibrary()) linked.programs.push_back(std::move(program));
}

// A path written "lib:name" is parsed as library code (its locations carry the library mark).
inline std::unique_ptr<parser::Program> parseSample(const std::string& path, const std::string& text) {
  // Matches the prefix at the start only: "lib:main.kelv" is parsed as "main.kelv" with the
  // library option.
  if (path.rfind("lib:", 0) != 0) return parseSource(text, path);
  try {
    return parser::parse(text, path.substr(4), parser::LibrarySourceOption);
  } catch (const parser::ParseError& error) {
    // Records the failure without leaving the function, since a fatal assertion cannot be used
    // where a value is returned.
    ADD_FAILURE() << "parse error in " << path << ": " << error.message;
    return nullptr;
  }
}

// Up to and including the linker's construction.
inline std::unique_ptr<FullyLinked> prepareLink(const std::vector<std::pair<std::string, std::string>>& sources,
                                                bool withLibrary) {
  auto linked = std::make_unique<FullyLinked>();
  for (const auto& [path, text] : sources) {
    auto program = parseSample(path, text);
    if (!program) return nullptr;
    linked->programs.push_back(std::move(program));
  }
  if (withLibrary) appendLibrary(*linked);
  linked->fileTypes = frontend::IFileTypes::create(false);
  linked->fileTypes->compute(linked->diagnostics, linked->programs);
  linked->builder = std::make_unique<frontend::ModuleMapBuilder>(linked->diagnostics);
  for (auto& program : linked->programs) {
    if (linked->fileTypes->getFileType(*program) == frontend::FileType::Module)
      linked->builder->addModuleFile(*program);
  }
  // There may be no main file, as when every sample is a module; preparation goes on and the error
  // stays in the diagnostics.
  if (parser::Program* main = linked->fileTypes->getMainFile()) {
    linked->builder->registerClassesInScope(*main->symbolTable->globalScope);
  }
  linked->builder->attachClassMap(linked->programs);
  frontend::insertDefaultConstructors(linked->programs);
  linked->builder->mergeModuleScopes();
  linked->stdlib = std::make_unique<frontend::StdlibSymbols>(linked->builder->moduleMap(), withLibrary);
  std::vector<std::shared_ptr<SymbolTable>> tables;
  for (const auto& program : linked->programs) tables.push_back(program->symbolTable);
  linked->linker =
      std::make_unique<frontend::Linker>(std::move(tables), *linked->stdlib, linked->diagnostics, !withLibrary);
  return linked;
}

inline std::unique_ptr<FullyLinked> linkAll(const std::vector<std::pair<std::string, std::string>>& sources,
                                            bool withLibrary = false) {
  auto linked = prepareLink(sources, withLibrary);
  if (linked) linked->finish();
  return linked;
}

// Every node of a kind in a tree, in walk order.
template <typename T>
std::vector<T*> nodesOf(parser::Node& root) {
  // The using line keeps the other visit overloads visible, which the override would otherwise
  // hide.
  struct Finder : parser::VisitorVisitChildrenByDefault {
    using VisitorVisitChildrenByDefault::visit;
    void visit(T& node) override {
      found.push_back(&node);
      // Going on into the children finds nested matches as well, outer before inner: f(g(x))
      // yields the call of f, then that of g.
      visitChildren(node);
    }
    std::vector<T*> found;
  } finder;
  root.accept(finder);
  return finder.found;
}

// The reference identifiers of a name, in walk order.
inline std::vector<parser::Identifier*> referencesNamed(parser::Node& root, const std::string& name) {
  std::vector<parser::Identifier*> named;
  for (auto* identifier : nodesOf<parser::Identifier>(root)) {
    if (identifier->isReference && identifier->name == name) named.push_back(identifier);
  }
  return named;
}

}  // namespace kelv::symbol_table::testing
