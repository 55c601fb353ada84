/*
 * Runs submitted tasks on threads that are started on demand and end after idling. submit queues a
 * task under the one mutex and wakes a worker, which runs it with the mutex released. A worker
 * cannot join itself, so one that ends from idleness leaves its id behind for a later submit or
 * stop to join. The condition variable serves both ways: it tells workers of tasks and tells stop
 * that workers have ended.
 */
#include "server/worker_pool.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "server/stack_thread.h"

namespace luahelm::server {
namespace {

class WorkerPoolImpl final : public IWorkerPool {
 public:
  explicit WorkerPoolImpl(WorkerPoolConfig config) : config_(config) {}

  ~WorkerPoolImpl() override {
    if (!stop(std::chrono::seconds(3))) {
      std::fputs("luahelm: a request did not end at shutdown\n", stderr);
      std::abort();
    }
  }

  bool submit(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return false;
    // Done first so that workers_ holds live threads only, which the empty() test below relies on.
    joinRetired();
    tasks_.push_back(std::move(task));
    // idle_ still counts a worker that was notified but has not yet woken, so the queue length is
    // compared: two tasks and one idle worker start another thread. If that fails, the task stays
    // queued as long as some worker lives to take it.
    if (tasks_.size() > idle_ && !startWorker() && workers_.empty()) {
      tasks_.pop_back();
      return false;
    }
    cv_.notify_one();
    return true;
  }

  bool stop(std::chrono::milliseconds timeout) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopped_) return true;
    stopping_ = true;
    tasks_.clear();
    cv_.notify_all();
    if (!cv_.wait_for(lock, timeout, [this] { return live_ == 0; })) {
      // Destroying a started StackThread terminates the process, so each one is detached before
      // the map is cleared.
      for (auto& [id, thread] : workers_) thread.detach();
      workers_.clear();
      stopped_ = true;
      return false;
    }
    for (auto& [id, thread] : workers_) thread.join();
    workers_.clear();
    retired_.clear();
    stopped_ = true;
    return true;
  }

 private:
  // With the lock held.
  bool startWorker() {
    const std::uint64_t id = nextId_++;
    try {
      workers_.emplace(id, StackThread(config_.stackBytes, [this, id] { workerLoop(id); }));
    } catch (const std::system_error&) {
      return false;
    }
    // The new thread waits for the mutex held here, so it cannot lower live_ before this raises
    // it.
    ++live_;
    return true;
  }

  // With the lock held. A retired thread has only to return.
  void joinRetired() {
    for (std::uint64_t id : retired_) {
      auto it = workers_.find(id);
      it->second.join();
      workers_.erase(it);
    }
    retired_.clear();
  }

  void workerLoop(std::uint64_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      const bool woken = cv_.wait_for(lock, config_.idleTimeout, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (stopping_) break;
      if (!woken) {
        // idle_ no longer counts this worker: with keptIdle at 20 and 21 waiting, the one that
        // times out sees 20 others and retires; with 20 waiting it sees 19 and stays.
        if (idle_ >= config_.keptIdle) {
          retired_.push_back(id);
          break;
        }
        continue;
      }
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      // Destroys what the task captured while the mutex is free, so those destructors cannot hold
      // up the pool.
      task = nullptr;
      lock.lock();
    }
    --live_;
    cv_.notify_all();
  }

  WorkerPoolConfig config_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  std::map<std::uint64_t, StackThread> workers_;
  std::vector<std::uint64_t> retired_;
  std::uint64_t nextId_ = 0;
  std::size_t idle_ = 0;
  std::size_t live_ = 0;
  bool stopping_ = false;
  bool stopped_ = false;
};

}  // namespace

std::unique_ptr<IWorkerPool> makeWorkerPool(WorkerPoolConfig config) {
  return std::make_unique<WorkerPoolImpl>(config);
}

}  // namespace luahelm::server
