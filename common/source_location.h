#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace kelv::common {

// Where a node stands in its source file. Columns count UTF-16 code units from 0,
// lines count from 1; an unknown position holds all bits set.
struct SourceLocation {
  static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

  std::uint64_t startLine = kUnknown;
  std::uint64_t startColumn = kUnknown;
  std::uint64_t endLine = kUnknown;
  std::uint64_t endColumn = kUnknown;
  std::shared_ptr<std::string> file;
  bool library = false;

  // Positions and the identity of the path string; the library flag is not compared.
  bool operator==(const SourceLocation& other) const;
  bool operator!=(const SourceLocation& other) const { return !(*this == other); }

  static std::uint64_t hash(const SourceLocation& loc);
  static bool startsBefore(const SourceLocation& a, const SourceLocation& b);
  static bool isPositionNotAfter(const SourceLocation& a, const SourceLocation& b);
  static bool hasUnknownColumn(const SourceLocation& loc) { return loc.startColumn == kUnknown; }

  // Stands for every node without a location: all unknown, no file, library set.
  static const SourceLocation& emptyLocation();
};

struct SourceLocationHash {
  std::size_t operator()(const SourceLocation& loc) const {
    return static_cast<std::size_t>(SourceLocation::hash(loc));
  }
};

}  // namespace kelv::common
