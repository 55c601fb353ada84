/*
 * Constructs the concrete nullable transformer from the five services it is given and hands it out
 * as an owned INullableTransformer, so callers need only the interface header.
 */
#include "frontend/lower/steps/nullable/nullable_transformer.h"

#include "frontend/lower/steps/nullable/nullable_lowering.h"

namespace kelv::frontend {

std::unique_ptr<INullableTransformer> createNullableTransformer(StdlibSymbols& stdlib, TransformationHelper& helper,
                                                                ModifiersResolver& modifiers, TransformUtils& utils,
                                                                IAstSplitter& splitter) {
  return std::make_unique<NullableTransformerImpl>(stdlib, helper, modifiers, utils, splitter);
}

}  // namespace kelv::frontend
