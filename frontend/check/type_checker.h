#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;

// The services the checker builds and hands over to the later phases.
struct TypeCheckerServices {
  PrimitiveWrapperMapper* wrapperMapper;
  StdlibSymbols* stdlibSymbols;
  ITypeUtils* typeUtils;
};

// Chooses among the overloads of a call.
class IOverloadChooser {
 public:
  virtual ~IOverloadChooser() = default;
};

// Queries over enumerations and their values.
class IEnumUtils {
 public:
  virtual ~IEnumUtils() = default;
};

// Types every node and reports type errors.
class ITypeChecker {
 public:
  virtual ~ITypeChecker() = default;
  virtual void check(Programs& programs) = 0;
  virtual std::unique_ptr<TypeCheckerServices> takeServices() = 0;
  virtual std::unique_ptr<IOverloadChooser> takeOverloadChooser() = 0;
  virtual std::unique_ptr<IEnumUtils> takeEnumUtils() = 0;

  static std::unique_ptr<ITypeChecker> create(common::ErrorReporter& diagnostics, StdlibSymbols& stdlib,
                                              PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                                              ITypeUtils& typeUtils);
};

}  // namespace kelv::frontend
