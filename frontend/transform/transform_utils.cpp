#include "frontend/transform/transform_utils.h"

namespace kelv::frontend {}  // namespace kelv::frontend
