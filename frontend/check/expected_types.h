#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;

// After the whole tree is typed: replaces every provisional type (a type list) by a final one, the type the
// position expects when the list holds it, else the list's first member.
void propagateExpectedTypes(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, Programs& programs);

}  // namespace kelv::frontend
