#pragma once
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class IClosureGenerator;
class MarkedDeclarations;

// Flags the constructors and methods whose `this` is used where JavaScript would lose it
// (nested functions, objects of method values), so that the main phase declares an alias.
class ITransformationMarker {
 public:
  virtual ~ITransformationMarker() = default;
  virtual void mark(Programs& programs) = 0;
  // The same, visiting only the modules, classes, functions and constructors that one of the
  // records holds: those must hold every nested function and method value there is.
  virtual void mark(Programs& programs, const std::vector<const MarkedDeclarations*>& holders) = 0;
};

std::unique_ptr<ITransformationMarker> createTransformationMarker(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                                                                  IClosureGenerator& closures);

}  // namespace kelv::frontend
