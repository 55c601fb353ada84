#pragma once

namespace kelv::frontend {

// Stateless helpers shared by the lowering passes.
class TransformUtils {
 public:
  TransformUtils() = delete;
};

}  // namespace kelv::frontend
