#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class ITypeUtils;
class TransformationHelper;
class TypeUnifier;

// Replaces calls of FORCE_INLINE (and, when their leading test holds, CONDITIONAL_INLINE)
// library functions by the expression they return with the arguments substituted; turns the
// methods of wrapper classes into free functions taking the wrapped value; then removes the
// wrappers of dictionaries that never meet System.Object.
void inlineCalls(Programs& programs, StdlibSymbols& stdlib, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                 TransformationHelper& context, TypeUnifier& unifier);

}  // namespace kelv::frontend
