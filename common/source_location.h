#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "common/numbered_slots.h"

#if defined(__GLIBCXX__)
#include <ext/atomicity.h>
#endif

namespace kelv::common {

// A line or column kept in 32 bits that reads as the 64-bit number it stands for: all bits set
// (unknown) either way. A source text stays below 4 G lines and columns; a larger number keeps
// the largest known one.
class SourceCoordinate {
 public:
  constexpr SourceCoordinate() = default;
  constexpr SourceCoordinate(std::uint64_t value)  // NOLINT: reads and writes as a number
      : value_(value == kAllBits64   ? kAllBits32
               : value >= kAllBits32 ? kAllBits32 - 1
                                     : static_cast<std::uint32_t>(value)) {}
  constexpr operator std::uint64_t() const { return value_ == kAllBits32 ? kAllBits64 : value_; }  // NOLINT

 private:
  static constexpr std::uint64_t kAllBits64 = std::numeric_limits<std::uint64_t>::max();
  static constexpr std::uint32_t kAllBits32 = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t value_ = kAllBits32;
};

namespace detail {

// The counted holder a path's copies share. Holders go by number (see NumberedSlots), so that a
// location record pays 32 bits for its path instead of a pointer's word; a compilation holds one
// per file.
struct SourcePathHolder {
  explicit SourcePathHolder(const std::shared_ptr<std::string>& text) : path(text) {}

  std::shared_ptr<std::string> path;
#if defined(__GLIBCXX__)
  _Atomic_word references = 1;
#else
  std::atomic<int> references{1};
#endif
};

using PathHolders = NumberedSlots<SourcePathHolder, 20, 8>;

inline SourcePathHolder& pathHolderAt(std::uint32_t number) { return PathHolders::at(number); }
// A new holder of the path with one reference, by number (never 0).
std::uint32_t makePathHolder(const std::shared_ptr<std::string>& path);
// Ends a holder whose last reference went; its number is given out again.
void freePathHolder(std::uint32_t number);

}  // namespace detail

// The path of a location's file in 32 bits: reads like the shared pointer to the path text it
// replaces (test, `*`, `->`, `get`, comparison with null, assignment of a shared pointer or null,
// conversion back to one). Copies share a counted holder; locations of a file copy one another.
class SourcePath {
 public:
  SourcePath() = default;
  SourcePath(std::nullptr_t) {}                                                                               // NOLINT
  SourcePath(const std::shared_ptr<std::string>& path) : number_(path ? detail::makePathHolder(path) : 0) {}  // NOLINT
  SourcePath(const SourcePath& other) : number_(other.number_) { retain(); }
  SourcePath(SourcePath&& other) noexcept : number_(other.number_) { other.number_ = 0; }
  ~SourcePath() { release(); }

  SourcePath& operator=(const SourcePath& other) {
    if (number_ != other.number_) {
      release();
      number_ = other.number_;
      retain();
    }
    return *this;
  }
  SourcePath& operator=(SourcePath&& other) noexcept {
    if (this != &other) {
      release();
      number_ = other.number_;
      other.number_ = 0;
    }
    return *this;
  }
  SourcePath& operator=(const std::shared_ptr<std::string>& path) { return *this = SourcePath(path); }
  SourcePath& operator=(std::nullptr_t) { return *this = SourcePath(); }

  explicit operator bool() const { return number_ != 0; }
  std::string* get() const { return number_ != 0 ? holder().path.get() : nullptr; }
  std::string& operator*() const { return *holder().path; }
  std::string* operator->() const { return holder().path.get(); }
  void reset() { *this = SourcePath(); }
  operator const std::shared_ptr<std::string>&() const { return number_ != 0 ? holder().path : none(); }  // NOLINT

  friend bool operator==(const SourcePath& a, std::nullptr_t) { return a.number_ == 0; }
  friend bool operator==(std::nullptr_t, const SourcePath& a) { return a.number_ == 0; }
  friend bool operator!=(const SourcePath& a, std::nullptr_t) { return a.number_ != 0; }
  friend bool operator!=(std::nullptr_t, const SourcePath& a) { return a.number_ != 0; }
  // The same path text, as the shared pointers compared.
  friend bool operator==(const SourcePath& a, const SourcePath& b) { return a.get() == b.get(); }
  friend bool operator!=(const SourcePath& a, const SourcePath& b) { return a.get() != b.get(); }

 private:
  static const std::shared_ptr<std::string>& none();
  detail::SourcePathHolder& holder() const { return detail::pathHolderAt(number_); }
  // Counted as the standard library counts shared pointers: atomically once there are threads.
  void retain() const {
    if (number_ == 0) return;
#if defined(__GLIBCXX__)
    __gnu_cxx::__atomic_add_dispatch(&holder().references, 1);
#else
    holder().references.fetch_add(1, std::memory_order_relaxed);
#endif
  }
  void release() {
    if (number_ == 0) return;
#if defined(__GLIBCXX__)
    if (__gnu_cxx::__exchange_and_add_dispatch(&holder().references, -1) == 1) detail::freePathHolder(number_);
#else
    if (holder().references.fetch_sub(1, std::memory_order_acq_rel) == 1) detail::freePathHolder(number_);
#endif
    number_ = 0;
  }

  std::uint32_t number_ = 0;
};

// Where a node stands in its source file. Columns count UTF-16 code units from 0,
// lines count from 1; an unknown position holds all bits set.
struct SourceLocation {
  static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

  SourceCoordinate startLine;
  SourceCoordinate startColumn;
  SourceCoordinate endLine;
  SourceCoordinate endColumn;
  SourcePath file;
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
