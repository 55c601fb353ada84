#pragma once
#include <string>

namespace kelv::parser {
struct Named;
}

namespace kelv::frontend {

// The names through which the library steers the compiler.
bool isIntrinsicName(const std::string& name);
// An unqualified intrinsic name in library code (user code cannot use intrinsics).
bool isIntrinsicReference(parser::Named& reference);

}  // namespace kelv::frontend
