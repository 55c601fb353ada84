#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#if defined(__GLIBCXX__)
#include <ext/atomicity.h>
#endif

#include "common/numbered_slots.h"

namespace kelv::symbol_table {

class Scope;

// The weak reference to a scope that every reference to it from a node shares: made once per
// scope, it outlives the scope while a node still refers to it. Anchors live in a table of the
// process and go by number, so that a node pays 32 bits for its scope instead of a weak
// pointer's two words.
struct ScopeAnchor {
  explicit ScopeAnchor(const std::shared_ptr<Scope>& target) : scope(target), address(target.get()) {}

  std::weak_ptr<Scope> scope;
  // The scope's address, valid while `scope` has not expired: a read in place takes no reference.
  Scope* address;
#if defined(__GLIBCXX__)
  _Atomic_word references = 1;
#else
  std::atomic<int> references{1};
#endif
};

namespace detail {

// Small chunks, so that the library alone takes little; up to 2^28 anchors live at once, far
// beyond what a compilation holds.
using AnchorSlots = common::NumberedSlots<ScopeAnchor, 28, 11>;

inline ScopeAnchor& anchorAt(std::uint32_t number) { return AnchorSlots::at(number); }

// A new anchor of the scope holding one reference, by number (never 0).
std::uint32_t makeAnchor(const std::shared_ptr<Scope>& scope);
// Ends an anchor whose last reference went; its number is given out again.
void freeAnchor(std::uint32_t number);

// Counted as the standard library counts shared pointers: atomically once there are threads.
inline void retainAnchor(std::uint32_t number) {
#if defined(__GLIBCXX__)
  __gnu_cxx::__atomic_add_dispatch(&anchorAt(number).references, 1);
#else
  anchorAt(number).references.fetch_add(1, std::memory_order_relaxed);
#endif
}
inline void releaseAnchor(std::uint32_t number) {
#if defined(__GLIBCXX__)
  if (__gnu_cxx::__exchange_and_add_dispatch(&anchorAt(number).references, -1) == 1) freeAnchor(number);
#else
  if (anchorAt(number).references.fetch_sub(1, std::memory_order_acq_rel) == 1) freeAnchor(number);
#endif
}

}  // namespace detail

// The number of the anchor of a living scope (made on first use), with a reference taken for
// the caller; 0 for a null scope.
std::uint32_t retainAnchorOf(const std::shared_ptr<Scope>& scope);

// A node's scope, held weakly: reads like the weak pointer it stands for (`lock`, `expired`,
// assignment of a shared or weak pointer, conversion to a weak pointer), in 32 bits.
class ScopeHandle {
 public:
  ScopeHandle() = default;
  ScopeHandle(const ScopeHandle& other) : anchor_(other.anchor_) {
    if (anchor_ != 0) detail::retainAnchor(anchor_);
  }
  ScopeHandle(ScopeHandle&& other) noexcept : anchor_(std::exchange(other.anchor_, 0)) {}
  ~ScopeHandle() {
    if (anchor_ != 0) detail::releaseAnchor(anchor_);
  }

  ScopeHandle& operator=(const ScopeHandle& other) {
    if (other.anchor_ != 0) detail::retainAnchor(other.anchor_);
    replace(other.anchor_);
    return *this;
  }
  ScopeHandle& operator=(ScopeHandle&& other) noexcept {
    if (this != &other) replace(std::exchange(other.anchor_, 0));
    return *this;
  }
  ScopeHandle& operator=(const std::shared_ptr<Scope>& scope) {
    replace(retainAnchorOf(scope));
    return *this;
  }
  ScopeHandle& operator=(const std::weak_ptr<Scope>& scope) { return *this = scope.lock(); }

  std::shared_ptr<Scope> lock() const { return anchor_ != 0 ? detail::anchorAt(anchor_).scope.lock() : nullptr; }
  bool expired() const { return anchor_ == 0 || detail::anchorAt(anchor_).scope.expired(); }
  // The scope while it lives, else null, without taking a reference: for a caller whose scope tree
  // is held for as long as it uses the answer (a pass over the programs that own it).
  Scope* get() const {
    if (anchor_ == 0) return nullptr;
    const ScopeAnchor& anchor = detail::anchorAt(anchor_);
    return anchor.scope.expired() ? nullptr : anchor.address;
  }
  void reset() { replace(0); }

  // Only one way (from a handle to a weak pointer), so that a choice between the two converts
  // the handle.
  operator std::weak_ptr<Scope>() const {  // NOLINT
    return anchor_ != 0 ? detail::anchorAt(anchor_).scope : std::weak_ptr<Scope>();
  }

 private:
  void replace(std::uint32_t anchor) {
    const std::uint32_t old = std::exchange(anchor_, anchor);
    if (old != 0) detail::releaseAnchor(old);
  }

  std::uint32_t anchor_ = 0;
};

}  // namespace kelv::symbol_table
