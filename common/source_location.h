#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace kelv::common {

// A line or column kept in 32 bits that reads as the 64-bit number it stands for: all bits set
// (unknown) either way. A source text stays below 4 G lines and columns; a larger number keeps
// the largest known one.
class SourceCoordinate {
 public:
  constexpr SourceCoordinate() = default;
  constexpr SourceCoordinate(std::uint64_t value)  // NOLINT: reads and writes as a number
      : value_(value == kAllBits64 ? kAllBits32 : value >= kAllBits32 ? kAllBits32 - 1 : static_cast<std::uint32_t>(value)) {}
  constexpr operator std::uint64_t() const { return value_ == kAllBits32 ? kAllBits64 : value_; }  // NOLINT

 private:
  static constexpr std::uint64_t kAllBits64 = std::numeric_limits<std::uint64_t>::max();
  static constexpr std::uint32_t kAllBits32 = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t value_ = kAllBits32;
};

// Where a node stands in its source file. Columns count UTF-16 code units from 0,
// lines count from 1; an unknown position holds all bits set.
struct SourceLocation {
  static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

  SourceCoordinate startLine;
  SourceCoordinate startColumn;
  SourceCoordinate endLine;
  SourceCoordinate endColumn;
  std::shared_ptr<std::string> file;
  bool library = false;

  // Positions and the identity of the path string; the library flag is not compared.
  bool operator==(const SourceLocation& other) const;
  bool operator!=(const SourceLocation& other) const { return !(*this == other); }

  static std::uint64_t hash(const SourceLocation& loc);
  static bool startsBefore(const SourceLocation& a, const SourceLocation& b);
  static bool isPositionNotAfter(const SourceLocation& a, const SourceLocation& b);
  static bool hasUnknownColumn(const SourceLocation& loc) { return std::uint64_t{loc.startColumn} == kUnknown; }

  // Stands for every node without a location: all unknown, no file, library set.
  static const SourceLocation& emptyLocation();
};

struct SourceLocationHash {
  std::size_t operator()(const SourceLocation& loc) const {
    return static_cast<std::size_t>(SourceLocation::hash(loc));
  }
};

}  // namespace kelv::common
