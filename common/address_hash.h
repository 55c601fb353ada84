#pragma once
#include <cstddef>
#include <cstdint>

namespace kelv::common {

// The slot of an address in a power-of-two table of 2^(64 - shift) slots: Fibonacci hashing of
// the address without its alignment bits. Shared by the flat address maps and sets.
inline std::size_t addressSlot(const void* address, unsigned shift) {
  const std::uint64_t bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address)) >> 3;
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift);
}

// The shift that makes addressSlot cover a table of `capacity` slots (a power of two).
inline unsigned addressShiftFor(std::size_t capacity) {
  unsigned shift = 64;
  for (std::size_t c = capacity; c > 1; c >>= 1) --shift;
  return shift;
}

}  // namespace kelv::common
