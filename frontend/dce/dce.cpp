#include "frontend/dce/dce.h"

namespace kelv::frontend {

std::unique_ptr<Dce> Dce::create(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                 std::vector<symbol_table::Symbol*>& staticConstructors,
                                 common::ErrorReporter& diagnostics) {
  return std::make_unique<Dce>(stdlib, modifiers, staticConstructors, diagnostics);
}

Dce::Dce(StdlibSymbols& stdlib, ModifiersResolver& modifiers, std::vector<symbol_table::Symbol*>& staticConstructors,
         common::ErrorReporter& diagnostics)
    : stdlib_(stdlib), modifiers_(modifiers), staticConstructors_(staticConstructors), diagnostics_(diagnostics) {}

void Dce::analyze(parser::Program* mainProgram, Programs&, DceResult& result) {
  if (mainProgram == nullptr) return;
  result = DceResult{};
}

}  // namespace kelv::frontend
