#pragma once
#include <cstdint>

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class StdlibSymbols;

// Bit n stands for modifier id n (bit 3, value 8, is static).
using Modifiers = std::uint32_t;

// Resolves the modifiers of declarations. So far it gathers the modifiers written
// around a declaration; the defaults per declaration kind come with linking.
class ModifiersResolver {
 public:
  static constexpr Modifiers kStatic = 1u << 3;

  explicit ModifiersResolver(StdlibSymbols* stdlib = nullptr) : stdlib(stdlib) {}

  Modifiers getModifiers(const parser::Node& declaration) const;
  // From then on the modifiers of functions may be cached.
  void setTypeCheckingDone() { typeCheckingDone = true; }

  StdlibSymbols* stdlib;
  bool typeCheckingDone = false;
};

}  // namespace kelv::frontend
