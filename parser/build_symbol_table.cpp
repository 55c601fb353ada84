#include "parser/build_symbol_table.h"

#include "parser/ast/visit_helpers.h"
#include "parser/symbol_table_builder.h"

namespace kelv::parser {

void buildSymbolTable(Program& program) {
  SymbolTableBuilder builder;
  program.accept(builder);
}

void buildSymbolTable(Program& program, RecordedReferences& record) {
  record = RecordedReferences();
  SymbolTableBuilder builder;
  builder.recordReferences(record);
  program.accept(builder);
}

bool buildSymbolTable(Program& program, const KnownReferences& known) {
  {
    SymbolTableBuilder builder;
    builder.takeReferences(known);
    visitBlockChildren(builder, program);
    if (builder.knownReferencesFit()) {
      builder.finishProgram(program);
      return true;
    }
  }
  // Every node the first walk stamped or gave a symbol is stamped and given one again.
  buildSymbolTable(program);
  return false;
}

}  // namespace kelv::parser
