#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

KelvType TypeCreator::typeOfReferencedSymbol(symbol_table::Symbol& symbol, const parser::Named& name,
                                             common::ErrorReporter& diagnostics) {
  // Most references name a variable already typed: its type is what both steps below would
  // read, the second time from the same annotation.
  if (symbol.kind == symbol_table::Entity && symbol.node != nullptr) {
    const auto& node = *parser::symbolNode(symbol);
    if (node.kind == parser::NodeKind::VariableDeclarator) {
      const KelvType* cached = global_annotation::findType(node);
      if (cached != nullptr && !cached->isNone()) return *cached;
    }
  }
  if (isUndeducedAuto(symbol)) {
    diagnostics.reportUndeclaredName(name);
    return KelvType::errorType();
  }
  return typeOfSymbol(symbol);
}

}  // namespace kelv::frontend
