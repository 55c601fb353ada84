#include <algorithm>
#include <cstring>
#include <utility>

#include "sourcemap/source_map.h"

namespace kelv::sourcemap {

namespace {

// Byte-wise, each byte unsigned; a prefix sorts first.
int compareBytes(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (int c = std::memcmp(a.data(), b.data(), common)) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int difference(std::int32_t a, std::int32_t b) {
  // 32-bit wrap-around, as the format's reference arithmetic has it.
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  return d;
}

}  // namespace

int compareMappingsByGenerated(const Mapping& a, const Mapping& b) {
  if (int d = difference(a.generated.line, b.generated.line)) return d;
  if (int d = difference(a.generated.column, b.generated.column)) return d;
  if (int d = compareBytes(a.source, b.source)) return d;
  if (int d = difference(a.original.line, b.original.line)) return d;
  if (int d = difference(a.original.column, b.original.column)) return d;
  return compareBytes(a.name, b.name);
}

MappingCollection::MappingCollection() { last_.generated = Position{-1, 0}; }

bool MappingCollection::follows(const Mapping& mapping) const {
  const Position& g = mapping.generated;
  const Position& l = last_.generated;
  return g.line > l.line || (g.line == l.line && g.column >= l.column) || compareMappingsByGenerated(last_, mapping) <= 0;
}

void MappingCollection::add(const Mapping& mapping) { add(Mapping(mapping)); }

void MappingCollection::add(Mapping&& mapping) {
  if (follows(mapping)) {
    last_ = mapping;
  } else {
    sorted_ = false;
  }
  mappings_.push_back(std::move(mapping));
}

const std::vector<Mapping>& MappingCollection::toArray() {
  if (!sorted_) {
    std::stable_sort(mappings_.begin(), mappings_.end(),
                     [](const Mapping& a, const Mapping& b) { return compareMappingsByGenerated(a, b) < 0; });
    sorted_ = true;
  }
  return mappings_;
}

}  // namespace kelv::sourcemap
