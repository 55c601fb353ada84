#pragma once
#include <functional>

#include "frontend/lower/kit/marker_record.h"
#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
struct CallExpression;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class ModifiersResolver;
class StdlibSymbols;
class TransformUtils;
class TransformationHelper;
class IClosureGenerator;

// Chooses a call, given the class the walk is in (null outside every class).
using CallChooser = std::function<bool(const parser::CallExpression&, const symbol_table::Symbol* enclosingClass)>;

// Puts the split mark on the outermost expression of every statement part that holds a spot
// whose lowering evaluates an operand twice or needs statements before it. Changes no shape.
MarkerRecord runMarker(Programs& programs, ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils,
                       TransformationHelper& helper, IClosureGenerator& closures, const CallChooser& chooseCall = {});

}  // namespace kelv::frontend
