/*
 * Keeps mappings in generated order with as little sorting as it can: adding appends and notes
 * whether the order still holds, and reading sorts only if it broke. Mappings carry indexes in
 * place of texts, so the order passed in must be built on the sets those indexes came from.
 */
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

// Equal indexes are equal texts; distinct ones differ, and only then are the bytes read.
int compareTexts(const StringIndexSet& set, std::int32_t a, std::int32_t b) {
  if (a == b) return 0;
  static const std::string kNone;
  const auto& items = set.toArray();
  return compareBytes(a == StoredMapping::kNoString ? kNone : items[static_cast<std::size_t>(a)],
                      b == StoredMapping::kNoString ? kNone : items[static_cast<std::size_t>(b)]);
}

}  // namespace

int MappingOrder::compare(const StoredMapping& a, const StoredMapping& b) const {
  if (int d = difference(a.generated.line, b.generated.line)) return d;
  if (int d = difference(a.generated.column, b.generated.column)) return d;
  if (int d = compareTexts(*sources_, a.source, b.source)) return d;
  if (int d = difference(a.original.line, b.original.line)) return d;
  if (int d = difference(a.original.column, b.original.column)) return d;
  return compareTexts(*names_, a.name, b.name);
}

// Line -1 comes before every valid generated line, so the first valid mapping counts as in order.
MappingCollection::MappingCollection() { last_.generated = Position{-1, 0}; }

bool MappingCollection::follows(const StoredMapping& mapping, const MappingOrder& order) const {
  const Position& g = mapping.generated;
  const Position& l = last_.generated;
  // An equal position passes without a look at source or name.
  return g.line > l.line || (g.line == l.line && g.column >= l.column) || order.compare(last_, mapping) <= 0;
}

void MappingCollection::add(const StoredMapping& mapping, const MappingOrder& order) {
  if (follows(mapping, order)) {
    last_ = mapping;
  } else {
    // last_ keeps the furthest mapping, not the latest: after columns 5 and 2 of a line, a 3 is
    // still measured against the 5.
    sorted_ = false;
  }
  mappings_.push_back(mapping);
}

const std::vector<StoredMapping>& MappingCollection::toArray(const MappingOrder& order) {
  if (!sorted_) {
    std::stable_sort(mappings_.begin(), mappings_.end(),
                     [&order](const StoredMapping& a, const StoredMapping& b) { return order.compare(a, b) < 0; });
    // last_ needs no update: its position is already that of the sorted list's end, so later
    // additions are judged correctly.
    sorted_ = true;
  }
  return mappings_;
}

}  // namespace kelv::sourcemap
