/*
 * Compares, orders and hashes source locations, and makes and frees the numbered holders behind
 * their paths. Equality and the hash both use the four coordinates and the address of the path
 * string and ignore the library flag, so equal locations hash alike. The two order tests look at
 * start positions alone, not at the file.
 */
#include "common/source_location.h"

#include "common/hashing.h"

namespace kelv::common {

// Every node with a position holds one of these: four coordinates, the path's number and the flag.
static_assert(sizeof(SourceLocation) <= 24, "the location record grew");

namespace detail {

std::uint32_t makePathHolder(const std::shared_ptr<std::string>& path) { return PathHolders::make(path); }

void freePathHolder(std::uint32_t number) { PathHolders::free(number); }

}  // namespace detail

bool SourceLocation::operator==(const SourceLocation& other) const {
  return startLine == other.startLine && startColumn == other.startColumn && endLine == other.endLine &&
         endColumn == other.endColumn && file.get() == other.file.get();
}

std::uint64_t SourceLocation::hash(const SourceLocation& loc) {
  std::uint64_t s = kHashSeed;
  hashCombine(s, loc.startLine);
  hashCombine(s, loc.startColumn);
  std::uint64_t h = kHashSeed;
  hashCombine(h, s);
  std::uint64_t e = kHashSeed;
  hashCombine(e, loc.endLine);
  hashCombine(e, loc.endColumn);
  hashCombine(h, e);
  // The pointer's bytes, lowest first, so equal paths in different strings hash apart.
  std::uint64_t pointer = reinterpret_cast<std::uintptr_t>(loc.file.get());
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(pointer >> (8 * i));
  hashCombine(h, fnv1a(bytes, sizeof bytes));
  return h;
}

bool SourceLocation::startsBefore(const SourceLocation& a, const SourceLocation& b) {
  return a.startLine < b.startLine || (a.startLine == b.startLine && a.startColumn < b.startColumn);
}

bool SourceLocation::isPositionNotAfter(const SourceLocation& a, const SourceLocation& b) {
  return a.startLine < b.startLine || (a.startLine == b.startLine && a.startColumn <= b.startColumn);
}

// The conversion to a shared pointer returns a reference, so a path without a holder needs a
// lasting null pointer to refer to.
const std::shared_ptr<std::string>& SourcePath::none() {
  static const std::shared_ptr<std::string> empty;
  return empty;
}

const SourceLocation& SourceLocation::emptyLocation() {
  static const SourceLocation empty{kUnknown, kUnknown, kUnknown, kUnknown, nullptr, true};
  return empty;
}

}  // namespace kelv::common
