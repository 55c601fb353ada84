#pragma once
#include <cstddef>
#include <memory>

#include "common/source_location.h"

namespace kelv::parser {

// A node's source location, kept inside the node. It reads like the owning pointer it
// replaces (test, `->`, `*`, `get`, `reset`, assignment of a made record or of null), but
// assigning copies the record in and a copy of the node copies the value.
class NodeLocation : private common::SourceLocation {
 public:
  NodeLocation() = default;
  NodeLocation(const NodeLocation&) = default;
  NodeLocation& operator=(const NodeLocation&) = default;
  NodeLocation& operator=(const common::SourceLocation& value) {
    record() = value;
    present_ = true;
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

  explicit operator bool() const { return present_; }
  common::SourceLocation* get() { return present_ ? &record() : nullptr; }
  const common::SourceLocation* get() const { return present_ ? &record() : nullptr; }
  common::SourceLocation* operator->() { return &record(); }
  const common::SourceLocation* operator->() const { return &record(); }
  common::SourceLocation& operator*() { return record(); }
  const common::SourceLocation& operator*() const { return record(); }

  void reset() {
    record() = common::SourceLocation();
    present_ = false;
  }

  // Identity, as for the pointers this replaces: only a location equals itself.
  friend bool operator==(const NodeLocation& a, const NodeLocation& b) { return a.get() == b.get(); }
  friend bool operator!=(const NodeLocation& a, const NodeLocation& b) { return !(a == b); }
  friend bool operator==(const NodeLocation& a, std::nullptr_t) { return !a.present_; }
  friend bool operator==(std::nullptr_t, const NodeLocation& a) { return !a.present_; }
  friend bool operator!=(const NodeLocation& a, std::nullptr_t) { return a.present_; }
  friend bool operator!=(std::nullptr_t, const NodeLocation& a) { return a.present_; }

 private:
  common::SourceLocation& record() { return *this; }
  const common::SourceLocation& record() const { return *this; }

  // In the record's tail padding.
  bool present_ = false;
};

}  // namespace kelv::parser
