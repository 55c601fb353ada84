#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#if defined(__GLIBCXX__)
#include <ext/atomicity.h>
#endif

namespace kelv::symbol_table {

class Scope;

// The weak reference to a scope that every reference to it from a node shares: made once per
// scope, it outlives the scope while a node still refers to it. Counted by hand so that a node
// pays one pointer for its scope instead of a weak pointer's two.
class ScopeAnchor {
 public:
  explicit ScopeAnchor(const std::shared_ptr<Scope>& target) : scope(target) {}
  ScopeAnchor(const ScopeAnchor&) = delete;
  ScopeAnchor& operator=(const ScopeAnchor&) = delete;

#if defined(__GLIBCXX__)
  // As the standard library counts shared pointers: atomically only once the process has
  // more than one thread.
  void retain() { __gnu_cxx::__atomic_add_dispatch(&references_, 1); }
  void release() {
    if (__gnu_cxx::__exchange_and_add_dispatch(&references_, -1) == 1) delete this;
  }
#else
  void retain() { references_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
#endif

  const std::weak_ptr<Scope> scope;

 private:
  ~ScopeAnchor() = default;
#if defined(__GLIBCXX__)
  _Atomic_word references_ = 1;
#else
  std::atomic<std::int32_t> references_{1};
#endif
};

// The anchor of a living scope (made on first use), with a reference taken for the caller;
// null for a null scope.
ScopeAnchor* retainAnchorOf(const std::shared_ptr<Scope>& scope);

// A node's scope, held weakly: reads like the weak pointer it stands for (`lock`, `expired`,
// assignment of a shared or weak pointer, conversion to a weak pointer), in one word.
class ScopeHandle {
 public:
  ScopeHandle() = default;
  ScopeHandle(const ScopeHandle& other) : anchor_(other.anchor_) {
    if (anchor_ != nullptr) anchor_->retain();
  }
  ScopeHandle(ScopeHandle&& other) noexcept : anchor_(std::exchange(other.anchor_, nullptr)) {}
  ~ScopeHandle() {
    if (anchor_ != nullptr) anchor_->release();
  }

  ScopeHandle& operator=(const ScopeHandle& other) {
    if (other.anchor_ != nullptr) other.anchor_->retain();
    replace(other.anchor_);
    return *this;
  }
  ScopeHandle& operator=(ScopeHandle&& other) noexcept {
    if (this != &other) replace(std::exchange(other.anchor_, nullptr));
    return *this;
  }
  ScopeHandle& operator=(const std::shared_ptr<Scope>& scope) {
    replace(retainAnchorOf(scope));
    return *this;
  }
  ScopeHandle& operator=(const std::weak_ptr<Scope>& scope) { return *this = scope.lock(); }

  std::shared_ptr<Scope> lock() const { return anchor_ != nullptr ? anchor_->scope.lock() : nullptr; }
  bool expired() const { return anchor_ == nullptr || anchor_->scope.expired(); }
  void reset() { replace(nullptr); }

  // Only one way (from a handle to a weak pointer), so that a choice between the two converts
  // the handle.
  operator std::weak_ptr<Scope>() const {  // NOLINT
    return anchor_ != nullptr ? anchor_->scope : std::weak_ptr<Scope>();
  }

 private:
  void replace(ScopeAnchor* anchor) {
    ScopeAnchor* old = std::exchange(anchor_, anchor);
    if (old != nullptr) old->release();
  }

  ScopeAnchor* anchor_ = nullptr;
};

}  // namespace kelv::symbol_table
