#pragma once
#include <memory>

#include "frontend/programs.h"

namespace kelv::frontend {

class TransformationHelper;
class IRttiGeneratorHelper;

// Replaces the descriptor placeholders that passes left before the hidden descriptor
// parameters existed by the real descriptor expressions.
class IPostponedRefToRttiGenerator {
 public:
  virtual ~IPostponedRefToRttiGenerator() = default;
  virtual void run(Programs& programs) = 0;
};

std::unique_ptr<IPostponedRefToRttiGenerator> createPostponedRefToRttiGenerator(TransformationHelper& helper,
                                                                                IRttiGeneratorHelper& rtti);

}  // namespace kelv::frontend
