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

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;

// The result of the last usage analysis; the compiler object keeps and hands it over.
struct DceResult {
  void* analysis = nullptr;
  std::uint8_t flags = 0;
  std::unordered_set<symbol_table::Symbol*> usedSymbols;
  UnionFind<symbol_table::Symbol*> equivalences;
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
