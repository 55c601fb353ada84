#pragma once
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/union_find.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
struct VariableDeclaration;
struct ModuleDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;

// The result of the last usage analysis; the compiler object keeps and hands it over, and
// the code generator writes only what it calls live.
struct DceResult {
  void* analysis = nullptr;
  std::uint8_t flags = 0;
  std::unordered_set<symbol_table::Symbol*> usedSymbols;
  UnionFind<symbol_table::Symbol*> equivalences;
  // Live classes that have a base class: the output then needs the Object.create fallback.
  std::uint64_t liveClassesWithBase = 0;
  // Non-zero when a live `in` test or foreach works on a dictionary.
  std::uint64_t dictionaryOperations = 0;
  std::unordered_set<const parser::Node*> liveDeclarations;

  bool isLive(const parser::Node* declaration) const { return liveDeclarations.count(declaration) != 0; }
  // Whether any declarator of the declaration is live.
  bool anyUsed(const parser::VariableDeclaration& declaration) const;
  // Whether the module's canonical declaration (its symbol's) is live.
  bool isModuleUsed(const parser::ModuleDeclaration& module) const;
  // The constructor in use: the member "<this>", or its first live overload; null when none.
  parser::Node* usedConstructor(const symbol_table::Symbol& classSymbol) const;
};

// Whole-program usage analysis from the main file.
class Dce {
 public:
  static std::unique_ptr<Dce> create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                     std::vector<symbol_table::Symbol*>& staticConstructors,
                                     common::ErrorReporter& diagnostics);
  Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
      common::ErrorReporter& diagnostics);

  void analyze(parser::Program* mainProgram, Programs& programs, DceResult& result);

 private:
  StdlibSymbols& stdlib_;
  ModifiersResolver& modifiers_;
  std::vector<symbol_table::Symbol*>& staticConstructors_;
  common::ErrorReporter& diagnostics_;
};

}  // namespace kelv::frontend
