#include "frontend/variadic/variadic_parameters_converter.h"

namespace kelv::frontend {
namespace {

class VariadicParametersConverterImpl : public IVariadicParametersConverter {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IVariadicParametersConverter> createVariadicParametersConverter(StdlibSymbols&,
                                                                               PrimitiveWrapperMapper&,
                                                                               TransformationHelper&) {
  return std::make_unique<VariadicParametersConverterImpl>();
}

}  // namespace kelv::frontend
