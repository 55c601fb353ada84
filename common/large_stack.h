#pragma once
#include <cstddef>
#include <functional>

namespace kelv::common {

// The stack every tree walk of a compile runs on. The parser bounds the depth of the trees
// it builds so that each pass's recursion fits here, also under the sanitizers.
constexpr std::size_t kCompileStackBytes = std::size_t{1} << 30;

// Runs `body` on a fresh thread with a stack of `stackBytes` (reserved, not committed) and
// waits for it; an exception thrown by `body` is rethrown here. Falls back to running on the
// calling thread when no such thread can be made.
void runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes = kCompileStackBytes);

}  // namespace kelv::common
