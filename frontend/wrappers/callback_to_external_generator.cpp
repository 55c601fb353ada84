/*
 * Supplies a callback-to-external generator whose generate leaves the expression as it was and
 * whose finish does nothing, together with the factory that hands it out.
 */
#include "frontend/wrappers/callback_wrappers.h"

namespace kelv::frontend {
namespace {

class CallbackToExternalGeneratorImpl final : public ICallbackToExternalGenerator {
 public:
  CallbackToExternalGeneratorImpl(TransformationHelper& context, ITopCastGenerator& conversions)
      : context_(context), conversions_(conversions) {}

  void generate(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  void finish() override {}

 private:
  // Both are references, not owned: the helper and the cast generator must outlive this object.
  TransformationHelper& context_;
  ITopCastGenerator& conversions_;
};

}  // namespace

std::unique_ptr<ICallbackToExternalGenerator> createCallbackToExternalGenerator(
    TransformationHelper& context, ICallbackToExternalGenerator::ITopCastGenerator& conversions) {
  return std::make_unique<CallbackToExternalGeneratorImpl>(context, conversions);
}

}  // namespace kelv::frontend
