#pragma once
#include <cstdint>
#include <string_view>

namespace kelv::common {

// Composite hash keys start from this seed and fold their parts in a fixed order.
constexpr std::uint64_t kHashSeed = 31;

inline void hashCombine(std::uint64_t& seed, std::uint64_t value) {
  seed ^= value + 0x9e3779b9ULL + (seed << 6) + (seed >> 2);
}

inline std::uint64_t fnv1a(const void* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

inline std::uint64_t fnv1a(std::string_view text) { return fnv1a(text.data(), text.size()); }

}  // namespace kelv::common
