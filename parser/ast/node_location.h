#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "common/arena.h"
#include "common/source_location.h"

namespace kelv::parser {

// A node's source location: a record of its own in the current arena, or none. Most nodes
// made by the library loader and by the lowering passes have none, and then cost a pointer.
// It reads like the owning pointer it replaces (test, `->`, `*`, `get`, `reset`, assignment
// of a made record or of null); assigning copies the record in and a copy of the node copies
// the value into a record of the copy's own.
class NodeLocation {
 public:
  NodeLocation() = default;
  NodeLocation(const NodeLocation& other) : record_(other.record_ ? make(*other.record_) : nullptr) {}
  NodeLocation(NodeLocation&& other) noexcept : record_(std::exchange(other.record_, nullptr)) {}
  ~NodeLocation() { reset(); }

  NodeLocation& operator=(const NodeLocation& other) {
    if (other.record_ == nullptr) {
      reset();
    } else if (this != &other) {
      *this = *other.record_;
    }
    return *this;
  }
  NodeLocation& operator=(NodeLocation&& other) noexcept {
    if (this != &other) {
      reset();
      record_ = std::exchange(other.record_, nullptr);
    }
    return *this;
  }
  NodeLocation& operator=(const common::SourceLocation& value) {
    if (record_ != nullptr) {
      *record_ = value;
    } else {
      record_ = make(value);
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

  explicit operator bool() const { return record_ != nullptr; }
  common::SourceLocation* get() { return record_; }
  const common::SourceLocation* get() const { return record_; }
  common::SourceLocation* operator->() { return record_; }
  const common::SourceLocation* operator->() const { return record_; }
  common::SourceLocation& operator*() { return *record_; }
  const common::SourceLocation& operator*() const { return *record_; }

  void reset() {
    if (record_ == nullptr) return;
    // The memory goes with the arena; what the record owns is released now.
    record_->~SourceLocation();
    common::poisonArenaMemory(record_, sizeof(common::SourceLocation));
    record_ = nullptr;
  }

  // Identity, as for the pointers this replaces: only a location equals itself.
  friend bool operator==(const NodeLocation& a, const NodeLocation& b) { return a.get() == b.get(); }
  friend bool operator!=(const NodeLocation& a, const NodeLocation& b) { return !(a == b); }
  friend bool operator==(const NodeLocation& a, std::nullptr_t) { return a.record_ == nullptr; }
  friend bool operator==(std::nullptr_t, const NodeLocation& a) { return a.record_ == nullptr; }
  friend bool operator!=(const NodeLocation& a, std::nullptr_t) { return a.record_ != nullptr; }
  friend bool operator!=(std::nullptr_t, const NodeLocation& a) { return a.record_ != nullptr; }

 private:
  static common::SourceLocation* make(const common::SourceLocation& value) {
    void* memory = common::Arena::current().allocate(sizeof(common::SourceLocation), alignof(common::SourceLocation));
    return new (memory) common::SourceLocation(value);
  }

  common::SourceLocation* record_ = nullptr;
};

}  // namespace kelv::parser
