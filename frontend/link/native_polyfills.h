#pragma once
#include <string>
#include <vector>

namespace kelv::frontend {

// The native JavaScript methods the library gives a polyfill for, as "Class.method". The
// lowering passes that call polyfills and the library-symbol lookup share this one list.
const std::vector<std::string>& nativeMethodsWithPolyfills();
bool hasPolyfill(const std::string& nativeFqn);

}  // namespace kelv::frontend
