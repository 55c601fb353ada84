#pragma once
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class SymbolTable;
}

namespace kelv::frontend {

class StdlibSymbols;

// Resolves inheritance and imports and checks conflicts, program by program.
class Linker {
 public:
  Linker(std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables, StdlibSymbols& stdlib,
         common::ErrorReporter& diagnostics, bool withoutStandardLibrary);

  void linkInheritance(parser::Program& program);
  void linkProgram(parser::Program& program);
  void runSimplifierAfterLinker();

 private:
  std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables_;
  StdlibSymbols& stdlib_;
  common::ErrorReporter& diagnostics_;
  bool withoutStandardLibrary_;
  std::vector<parser::Program*> linked_;
};

// Gives every class without a constructor an empty one.
void insertDefaultConstructors(Programs& programs);
// Records the owning class of every method and constructor.
void annotateMethodOwners(Programs& programs);

}  // namespace kelv::frontend
