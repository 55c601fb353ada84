/*
 * Supplies a packer whose two convert methods leave the node they are given unchanged, and a
 * factory that accepts three collaborators without using them.
 */
#include "frontend/variadic/variadic_parameters_converter.h"

namespace kelv::frontend {
namespace {

class VariadicParametersOptimizeGeneratorImpl : public IVariadicParametersOptimizeGenerator {
 public:
  void convertCall(parser::CallExpression&) override {}
  void convertNew(parser::NewExpression&) override {}
};

}  // namespace

std::unique_ptr<IVariadicParametersOptimizeGenerator> createVariadicParametersOptimizeGenerator(
    StdlibSymbols&, PrimitiveWrapperMapper&, TransformationHelper&) {
  return std::make_unique<VariadicParametersOptimizeGeneratorImpl>();
}

}  // namespace kelv::frontend
