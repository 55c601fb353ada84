#include "parser/build_symbol_table.h"

#include "parser/symbol_table_builder.h"

namespace kelv::parser {

void buildSymbolTable(Program& program) {
  SymbolTableBuilder builder;
  program.accept(builder);
}

}  // namespace kelv::parser
