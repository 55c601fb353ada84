/*
 * Supplies the generator for the opposite direction, external to callback; its generate leaves the
 * expression as it was, its finish does nothing, and a factory hands it out.
 */
#include "frontend/wrappers/callback_wrappers.h"

namespace kelv::frontend {
namespace {

class ExternalToCallbackGeneratorImpl final : public IExternalToCallbackGenerator {
 public:
  ExternalToCallbackGeneratorImpl(TransformationHelper& context, ITopCastGenerator& conversions)
      : context_(context), conversions_(conversions) {}

  void generate(std::unique_ptr<parser::Expression>&, const KelvType&) override {}
  void finish() override {}

 private:
  // Held by reference like the cast generator below, so both must outlive this object.
  TransformationHelper& context_;
  ITopCastGenerator& conversions_;
};

}  // namespace

std::unique_ptr<IExternalToCallbackGenerator> createExternalToCallbackGenerator(
    TransformationHelper& context, IExternalToCallbackGenerator::ITopCastGenerator& conversions) {
  return std::make_unique<ExternalToCallbackGeneratorImpl>(context, conversions);
}

}  // namespace kelv::frontend
