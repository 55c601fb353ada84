#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class ModifiersResolver;
class TransformationHelper;
struct DceResult;

// The last rewriting of the live code before it is written: a field store that the function's
// opening run of plain stores overwrites before anything can read it (a constructor's field
// defaults, mostly), and the conversion of a parameter's value where the parameter already
// holds its converted value, once its entry conversion ran and nothing writes it again.
void removeRedundantWrites(Programs& programs, const ModifiersResolver& modifiers, const DceResult& usage,
                           const TransformationHelper& helper);

}  // namespace kelv::frontend
