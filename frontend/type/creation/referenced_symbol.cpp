#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/creation/type_creator.h"

namespace kelv::frontend {

KelvType TypeCreator::typeOfReferencedSymbol(symbol_table::Symbol& symbol, const parser::Named& name,
                                             common::ErrorReporter& diagnostics) {
  if (isUndeducedAuto(symbol)) {
    diagnostics.reportUndeclaredName(name);
    return KelvType::errorType();
  }
  return typeOfSymbol(symbol);
}

}  // namespace kelv::frontend
