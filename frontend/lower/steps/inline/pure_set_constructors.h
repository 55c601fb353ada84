#pragma once
#include <functional>

#include "frontend/programs.h"

namespace kelv::parser {
struct ConstructorDeclaration;
}

namespace kelv::frontend {

class ModifiersResolver;
class IConversionGenerator;

// Marks pure set constructors (a single own parameter stored in the class's only instance
// field) and records on the parameter the field it sets, for the inliner.
// Constructors for which `passOver` holds are not considered (a later rewrite makes them none).
void countParameterUsages(Programs& programs, ModifiersResolver& modifiers, IConversionGenerator& conversions,
                          const std::function<bool(const parser::ConstructorDeclaration&)>& passOver = {});

}  // namespace kelv::frontend
