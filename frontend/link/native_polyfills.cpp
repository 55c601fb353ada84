/*
 * Keeps one fixed list of native method names, built on first use, and tests names against it by
 * an exact, case-sensitive search, so a name added there is accepted by hasPolyfill at once.
 */
#include "frontend/link/native_polyfills.h"

#include <algorithm>

namespace kelv::frontend {

const std::vector<std::string>& nativeMethodsWithPolyfills() {
  static const std::vector<std::string> names = {
      "Array.indexOf", "Array.lastIndexOf", "Array.forEach", "Array.every",       "Array.some",
      "Array.filter",  "Array.map",         "Array.reduce",  "Array.reduceRight", "String.trim"};
  return names;
}

bool hasPolyfill(const std::string& nativeFqn) {
  const auto& names = nativeMethodsWithPolyfills();
  return std::find(names.begin(), names.end(), nativeFqn) != names.end();
}

}  // namespace kelv::frontend
