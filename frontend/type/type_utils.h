#pragma once
#include <memory>

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;

// Subtyping, substitution and variance over types.
class ITypeUtils {
 public:
  virtual ~ITypeUtils() = default;

  static std::unique_ptr<ITypeUtils> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers);
};

}  // namespace kelv::frontend
