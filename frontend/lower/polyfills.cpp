/*
 * Supplies the names of the polyfilled native methods from one static list, built on first use and
 * returned by reference.
 */
#include "frontend/lower/polyfills.h"

namespace kelv::frontend {

const std::vector<std::string>& nativeMethodsWithPolyfills() {
  static const std::vector<std::string> names = {
      "Array.indexOf", "Array.lastIndexOf", "Array.forEach", "Array.every",       "Array.some",
      "Array.filter",  "Array.map",         "Array.reduce",  "Array.reduceRight", "String.trim",
  };
  return names;
}

}  // namespace kelv::frontend
