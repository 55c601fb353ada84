#pragma once
// Threads with a stack chosen by the caller that run tasks: an idle one takes
// the next task, and a new one starts whenever none is idle, without bound, so
// a task that waits never holds up another. Threads idle for long, past the
// ones kept, end.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace luahelm::server {

struct WorkerPoolConfig {
  std::size_t stackBytes = std::size_t{8} << 20;
  // Idle threads kept however long they wait; the others end after idleTimeout.
  std::size_t keptIdle = 20;
  std::chrono::milliseconds idleTimeout = std::chrono::seconds(10);
};

class IWorkerPool {
 public:
  virtual ~IWorkerPool() = default;  // stops, and aborts when a task is still running
  // False when no thread can run the task: none exists and none can be made.
  virtual bool submit(std::function<void()> task) = 0;
  // Drops the tasks not started and waits up to timeout for the running ones.
  // False when one still ran (its thread is then left behind).
  virtual bool stop(std::chrono::milliseconds timeout) = 0;
};

std::unique_ptr<IWorkerPool> makeWorkerPool(WorkerPoolConfig config);

}  // namespace luahelm::server
