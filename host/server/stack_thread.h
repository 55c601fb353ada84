#pragma once
// Threads whose stack is chosen by the caller: Lua recurses in C (pattern
// matching goes one C frame per pattern item), so the threads that run Lua
// need far more stack than the default.
#include <cstddef>
#include <functional>

#include <pthread.h>

namespace luahelm::server {

// The stack of every worker thread: reserved address space, committed only
// as deep calls touch it. See the README for what fits.
constexpr std::size_t kWorkerStackBytes = std::size_t{1} << 30;

class StackThread {
 public:
  StackThread() = default;
  // Starts body on a new thread with a stack of stackBytes; throws
  // std::system_error when no such thread can be made.
  StackThread(std::size_t stackBytes, std::function<void()> body);
  ~StackThread();  // the thread must have been joined or detached
  StackThread(StackThread&& other) noexcept;
  StackThread& operator=(StackThread&& other) noexcept;
  StackThread(const StackThread&) = delete;
  StackThread& operator=(const StackThread&) = delete;

  bool joinable() const { return started_; }
  void join();
  void detach();

 private:
  pthread_t thread_{};
  bool started_ = false;
};

// Gives back to the system the pages of the calling thread's stack below
// its current frame (keeping a margin), so that one deep call does not keep
// its stack resident for the life of the thread. Cheap when nothing is there.
void releaseUnusedStack();

}  // namespace luahelm::server
