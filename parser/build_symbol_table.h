#pragma once

namespace kelv::parser {

struct Program;

// Builds the symbol table of a freshly parsed program; see SymbolTableBuilder.
void buildSymbolTable(Program& program);

}  // namespace kelv::parser
