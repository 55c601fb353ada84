#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class IClosureGenerator;

// Flags the constructors and methods whose `this` is used where JavaScript would lose it
// (nested functions, objects of method values), so that the main phase declares an alias.
class ITransformationMarker {
 public:
  virtual ~ITransformationMarker() = default;
  virtual void mark(Programs& programs) = 0;
};

std::unique_ptr<ITransformationMarker> createTransformationMarker(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                                  IClosureGenerator& closures);

}  // namespace kelv::frontend
