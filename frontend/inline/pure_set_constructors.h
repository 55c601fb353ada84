#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class ModifiersResolver;
class IConversionGenerator;

// Marks pure set constructors (a single own parameter stored in the class's only instance
// field) and records on the parameter the field it sets, for the inliner.
void countParameterUsages(Programs& programs, ModifiersResolver& modifiers, IConversionGenerator& conversions);

}  // namespace kelv::frontend
