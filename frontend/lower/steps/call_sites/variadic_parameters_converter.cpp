/*
 * Packs variadic arguments over whole programs: it hands itself to the shared call site walk,
 * which reports a call or `new` once its children are done, and forwards each one to the packer it
 * owns.
 */
#include "frontend/lower/steps/call_sites/variadic_parameters_converter.h"

#include <utility>

namespace kelv::frontend {
namespace {

// Inner calls are packed before the calls that contain them: children first.
class VariadicParametersConverterImpl : public IVariadicParametersConverter {
 public:
  explicit VariadicParametersConverterImpl(std::unique_ptr<IVariadicParametersOptimizeGenerator> packer)
      : packer_(std::move(packer)) {}

  void run(Programs& programs) override { rewriteCallSites(programs, {this}); }

  // Both hooks only forward. The packer edits the node in place, so a rewriter that follows in the
  // same walk finds the array literal already there.
  void afterCall(parser::CallExpression& node) override { packer_->convertCall(node); }
  void afterNew(parser::NewExpression& node) override { packer_->convertNew(node); }

 private:
  std::unique_ptr<IVariadicParametersOptimizeGenerator> packer_;
};

}  // namespace

std::unique_ptr<IVariadicParametersConverter> createVariadicParametersConverter(StdlibSymbols& stdlib,
                                                                                PrimitiveWrapperMapper& wrapperMapper,
                                                                                TransformationHelper& helper) {
  return std::make_unique<VariadicParametersConverterImpl>(
      createVariadicParametersOptimizeGenerator(stdlib, wrapperMapper, helper));
}

}  // namespace kelv::frontend
