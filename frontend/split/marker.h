#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class ModifiersResolver;
class StdlibSymbols;
class TransformUtils;
class TransformationHelper;
class IClosureGenerator;

// Puts the split mark on the outermost expression of every statement part that holds a spot
// whose lowering evaluates an operand twice or needs statements before it. Changes no shape.
void runMarker(Programs& programs, ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils,
               TransformationHelper& helper, IClosureGenerator& closures);

}  // namespace kelv::frontend
