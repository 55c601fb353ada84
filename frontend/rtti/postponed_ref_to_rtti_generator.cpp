/*
 * Supplies a generator whose run leaves the programs unchanged. It holds no state, and the helpers
 * given to the factory are neither called nor kept.
 */
#include "frontend/rtti/postponed_ref_to_rtti_generator.h"

namespace kelv::frontend {
namespace {

class PostponedRefToRttiGeneratorImpl final : public IPostponedRefToRttiGenerator {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IPostponedRefToRttiGenerator> createPostponedRefToRttiGenerator(TransformationHelper&,
                                                                                IRttiGeneratorHelper&) {
  return std::make_unique<PostponedRefToRttiGeneratorImpl>();
}

}  // namespace kelv::frontend
