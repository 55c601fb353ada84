#pragma once
#include <functional>
#include <utility>

namespace kelv::common {

// Runs its callable exactly once: when fired early or when the guard ends.
class ScopeGuard {
 public:
  ScopeGuard() = default;
  explicit ScopeGuard(std::function<void()> action) : action_(std::move(action)) {}
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ScopeGuard(ScopeGuard&& other) noexcept : action_(std::move(other.action_)) { other.action_ = nullptr; }
  // Exchanges the callables: what this guard held runs when the source guard ends.
  ScopeGuard& operator=(ScopeGuard&& other) noexcept {
    std::swap(action_, other.action_);
    return *this;
  }
  ~ScopeGuard() {
    try {
      fire();
    } catch (...) {
    }
  }

  void fire() {
    if (!action_) return;
    auto action = std::move(action_);
    action_ = nullptr;
    action();
  }

 private:
  std::function<void()> action_;
};

}  // namespace kelv::common
