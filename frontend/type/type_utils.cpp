/*
 * Supplies the factory for the type utilities, keeping the implementation class private to this
 * unit. The implementation stores references, so both arguments must outlive the object.
 */
#include "frontend/type/type_utils.h"

namespace kelv::frontend {

namespace {

class TypeUtilsImpl : public ITypeUtils {
 public:
  TypeUtilsImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers) : stdlib_(stdlib), wrappers_(wrappers) {}

 private:
  StdlibSymbols& stdlib_;
  PrimitiveWrapperMapper& wrappers_;
};

}  // namespace

std::unique_ptr<ITypeUtils> ITypeUtils::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers) {
  return std::make_unique<TypeUtilsImpl>(stdlib, wrappers);
}

}  // namespace kelv::frontend
