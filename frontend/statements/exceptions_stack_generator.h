#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class TransformationHelper;
class TransformUtils;

// Gives every exception the JavaScript stack of the place where it is created: each `new` of
// an exception class passes one, exception constructors hand it on, System.Exception keeps it.
class IExceptionsStackGenerator {
 public:
  virtual void generate(Programs& programs) = 0;
  virtual ~IExceptionsStackGenerator() = default;
};

std::unique_ptr<IExceptionsStackGenerator> createExceptionsStackGenerator(StdlibSymbols& stdlib,
                                                                          TransformationHelper& context,
                                                                          TransformUtils& transformUtils);

}  // namespace kelv::frontend
