#pragma once
#include <string>
#include <vector>

namespace kelv::frontend {

// The native JavaScript methods the library installs when the environment lacks them, in
// the order their installers run.
const std::vector<std::string>& nativeMethodsWithPolyfills();

}  // namespace kelv::frontend
