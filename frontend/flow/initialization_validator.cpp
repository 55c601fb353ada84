#include "frontend/flow/initialization_validator.h"

namespace kelv::frontend {

namespace {

class InitializationValidatorImpl : public IInitializationValidator {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IInitializationValidator> IInitializationValidator::create(StdlibSymbols&, common::ErrorReporter&,
                                                                           IFileTypes&, ModifiersResolver&,
                                                                           ITypeUtils&, IEnumUtils&) {
  return std::make_unique<InitializationValidatorImpl>();
}

}  // namespace kelv::frontend
