#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "common/arena.h"
#include "common/source_location.h"

namespace kelv::parser {

class LineTable;

// A node's source location: a record of its own in the current arena, or none. Most nodes
// made by the library loader and by the lowering passes have none, and then cost a pointer.
// A node the parser made may instead name its file's line table: its record is then made from
// the node's offsets when first read (most locations of a large program are never read).
// It reads like the owning pointer it replaces (test, `->`, `*`, `get`, `reset`, assignment
// of a made record or of null); assigning copies the record in and a copy of the node copies
// the value into a record of the copy's own.
//
// Only a NodeLocation that is a node's `location` or a LocationInfo's `location` may name a
// table (the offsets beside it are read); the node's own copy and move functions carry the
// table along with the offsets, and every other copy or move takes a made record.
class NodeLocation {
 public:
  NodeLocation() = default;
  NodeLocation(const NodeLocation& other) : word_(other ? wordOf(make(*other.get())) : 0) {}
  NodeLocation(NodeLocation&& other) noexcept : word_(other.takeRecord()) {}
  ~NodeLocation() { reset(); }

  NodeLocation& operator=(const NodeLocation& other) {
    if (!other) {
      reset();
    } else if (this != &other) {
      *this = *other.get();
    }
    return *this;
  }
  NodeLocation& operator=(NodeLocation&& other) noexcept {
    if (this != &other) {
      std::uintptr_t taken = other.takeRecord();
      reset();
      word_ = taken;
    }
    return *this;
  }
  NodeLocation& operator=(const common::SourceLocation& value) {
    if (common::SourceLocation* own = record()) {
      *own = value;
    } else {
      word_ = wordOf(make(value));
    }
    return *this;
  }
  NodeLocation& operator=(const std::unique_ptr<common::SourceLocation>& value) {
    if (value) return *this = *value;
    reset();
    return *this;
  }
  NodeLocation& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  explicit operator bool() const { return word_ != 0; }
  common::SourceLocation* get() { return (word_ & kTableBit) != 0 ? resolve() : record(); }
  const common::SourceLocation* get() const { return (word_ & kTableBit) != 0 ? resolve() : record(); }
  common::SourceLocation* operator->() { return get(); }
  const common::SourceLocation* operator->() const { return get(); }
  common::SourceLocation& operator*() { return *get(); }
  const common::SourceLocation& operator*() const { return *get(); }

  void reset() {
    if (common::SourceLocation* own = record()) {
      own->~SourceLocation();
      common::Arena::current().release(own, sizeof(common::SourceLocation));
    }
    word_ = 0;
  }

  // The line table the location is made from, or null when it has a record or none.
  const LineTable* table() const {
    return (word_ & kTableBit) != 0 ? reinterpret_cast<const LineTable*>(word_ & ~kTagBits) : nullptr;
  }

  // Identity, as for the pointers this replaces: only a location equals itself.
  friend bool operator==(const NodeLocation& a, const NodeLocation& b) { return a.get() == b.get(); }
  friend bool operator!=(const NodeLocation& a, const NodeLocation& b) { return !(a == b); }
  friend bool operator==(const NodeLocation& a, std::nullptr_t) { return a.word_ == 0; }
  friend bool operator==(std::nullptr_t, const NodeLocation& a) { return a.word_ == 0; }
  friend bool operator!=(const NodeLocation& a, std::nullptr_t) { return a.word_ != 0; }
  friend bool operator!=(std::nullptr_t, const NodeLocation& a) { return a.word_ != 0; }

 private:
  friend struct Node;
  friend struct LocationInfo;

  // A table's address carries kTableBit, and kInfoBit when the NodeLocation is a LocationInfo's.
  static constexpr std::uintptr_t kTableBit = 1;
  static constexpr std::uintptr_t kInfoBit = 2;
  static constexpr std::uintptr_t kTagBits = kTableBit | kInfoBit;

  static std::uintptr_t wordOf(common::SourceLocation* record) { return reinterpret_cast<std::uintptr_t>(record); }
  static common::SourceLocation* make(const common::SourceLocation& value) {
    void* memory = common::Arena::current().allocate(sizeof(common::SourceLocation), alignof(common::SourceLocation));
    return new (memory) common::SourceLocation(value);
  }

  common::SourceLocation* record() const {
    return (word_ & kTableBit) != 0 ? nullptr : reinterpret_cast<common::SourceLocation*>(word_);
  }
  // Makes the record from the table and the offsets beside this location, and keeps it.
  common::SourceLocation* resolve() const;
  // The location as a made record (or none), leaving this one empty.
  std::uintptr_t takeRecord() {
    if ((word_ & kTableBit) != 0) resolve();
    return std::exchange(word_, 0);
  }
  // Names the table; the offsets beside this location must agree with it (LineTable::agrees).
  void setTable(const LineTable* table, bool inInfo) {
    reset();
    word_ = reinterpret_cast<std::uintptr_t>(table) | kTableBit | (inInfo ? kInfoBit : 0);
  }

  // Made records are written into locations read through const nodes.
  mutable std::uintptr_t word_ = 0;
};

}  // namespace kelv::parser
