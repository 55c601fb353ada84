#pragma once
#include <memory>

#include "frontend/lower/ast_transformer.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"

namespace kelv::frontend {

// What the lowering passes share, kept after lowering for code generation. The helper refers
// to the utilities, so it goes first.
struct TransformationContext {
  std::unique_ptr<TransformUtils> utils;
  std::unique_ptr<TransformationHelper> helper;
};

}  // namespace kelv::frontend
