/*
 * Equality and hash of a diagnostic, which together let a hash set recognize a repeated one.
 */
#include "compiler/diagnostics/diagnostic.h"

#include "common/hashing.h"

namespace kelv::common {

bool Diagnostic::operator==(const Diagnostic& other) const {
  return kind == other.kind && code == other.code && message == other.message && locations == other.locations;
}

// Mixes the same fields that operator== compares; a field added here alone would give equal
// diagnostics different hashes.
std::uint64_t Diagnostic::hash() const {
  std::uint64_t h = kHashSeed;
  hashCombine(h, kind);
  hashCombine(h, code);
  hashCombine(h, fnv1a(message));
  hashCombine(h, locations.size());
  for (const auto& loc : locations) hashCombine(h, SourceLocation::hash(loc));
  return h;
}

}  // namespace kelv::common
