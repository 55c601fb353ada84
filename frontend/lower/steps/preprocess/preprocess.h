#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class TransformationHelper;

// Brings the typed trees into the form every lowering pass assumes: no parenthesised
// expressions, explicit `this` on instance members, an empty field-initializer function first
// in every class, no generic arguments on calls of System.Array methods, and the backing object
// of System.Dictionary passed to its constructors.
void runPreprocess(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                   TransformationHelper& helper);

}  // namespace kelv::frontend
