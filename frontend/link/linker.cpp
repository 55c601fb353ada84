#include "frontend/link/linker.h"

namespace kelv::frontend {

Linker::Linker(std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables, StdlibSymbols& stdlib,
               common::ErrorReporter& diagnostics, bool withoutStandardLibrary)
    : tables_(std::move(tables)), stdlib_(stdlib), diagnostics_(diagnostics),
      withoutStandardLibrary_(withoutStandardLibrary) {}

void Linker::linkInheritance(parser::Program&) {}
void Linker::linkProgram(parser::Program& program) { linked_.push_back(&program); }
void Linker::runSimplifierAfterLinker() {}

}  // namespace kelv::frontend
