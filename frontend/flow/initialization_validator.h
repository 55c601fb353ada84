#pragma once
#include <memory>

#include "frontend/flow/enum_values.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class IFileTypes;
class ITypeUtils;

// Definite-initialization and return-path checks of the user programs.
class IInitializationValidator {
 public:
  virtual ~IInitializationValidator() = default;
  // Library programs (those without a location of a user file) are skipped.
  virtual void validate(Programs& programs) = 0;

  // Only an error switches the flow checks off: they would report what follows from it.
  // A warning does not.
  static bool appliesAfter(const common::ErrorReporter& diagnostics);

  // Without enumeration values from the type checker, they are read from the trees.
  static std::unique_ptr<IInitializationValidator> create(StdlibSymbols& stdlib, common::ErrorReporter& diagnostics,
                                                          IFileTypes& fileTypes, ModifiersResolver& modifiers,
                                                          ITypeUtils& typeUtils,
                                                          std::unique_ptr<IEnumValues> enumValues);
};

}  // namespace kelv::frontend
