#pragma once
#include <cstdint>

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class StdlibSymbols;

// Bit n stands for modifier id n (bit 3 is static).
using Modifiers = std::uint32_t;

class ModifiersResolver {
 public:
  explicit ModifiersResolver(StdlibSymbols& stdlib) : stdlib_(stdlib) {}

  Modifiers getModifiers(const parser::Node& declaration);
  // From then on the modifiers of functions may be cached.
  void setTypeCheckingDone() { typeCheckingDone_ = true; }
  bool isTypeCheckingDone() const { return typeCheckingDone_; }

 private:
  StdlibSymbols& stdlib_;
  bool typeCheckingDone_ = false;
};

}  // namespace kelv::frontend
