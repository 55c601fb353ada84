#pragma once
#include <cstddef>
#include <functional>

namespace kelv::common {

// The stack every tree walk of a compile runs on. The parser bounds the depth of the trees
// it builds so that each pass's recursion fits here, also under the sanitizers.
constexpr std::size_t kCompileStackBytes = std::size_t{1} << 30;

// Runs `body` on the calling thread, on a stack of its own of `stackBytes` (reserved, not
// committed, with a guard page below it), and returns when it ends; an exception thrown by `body`
// is rethrown here. The process stays single-threaded. Falls back to the current stack when no
// such stack can be made.
void runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes = kCompileStackBytes);

}  // namespace kelv::common
