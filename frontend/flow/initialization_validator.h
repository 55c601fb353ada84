#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class ModifiersResolver;
class IFileTypes;
class ITypeUtils;
class IEnumUtils;

// Definite-initialization and return-path checks of the user programs.
class IInitializationValidator {
 public:
  virtual ~IInitializationValidator() = default;
  virtual void run(Programs& programs) = 0;

  static std::unique_ptr<IInitializationValidator> create(StdlibSymbols& stdlib, common::ErrorReporter& diagnostics,
                                                          IFileTypes& fileTypes, ModifiersResolver& modifiers,
                                                          ITypeUtils& typeUtils, IEnumUtils& enumUtils);
};

}  // namespace kelv::frontend
