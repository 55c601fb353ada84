#include "common/large_stack.h"

#include <pthread.h>

#include <exception>
#include <memory>

#include "common/arena.h"

namespace kelv::common {

namespace {

struct Task {
  const std::function<void()>* body;
  std::exception_ptr failure;
  // The caller's compilation stays current on the new thread.
  std::shared_ptr<Arena> arena;
};

void* runTask(void* argument) {
  auto* task = static_cast<Task*>(argument);
  try {
    if (task->arena) {
      ArenaScope scope(task->arena);
      (*task->body)();
    } else {
      (*task->body)();
    }
  } catch (...) {
    task->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes) {
  Task task{&body, nullptr, Arena::currentShared()};
  pthread_attr_t attributes;
  bool started = false;
  pthread_t thread;
  if (pthread_attr_init(&attributes) == 0) {
    if (pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
        pthread_create(&thread, &attributes, runTask, &task) == 0) {
      started = true;
    }
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    body();
    return;
  }
  pthread_join(thread, nullptr);
  if (task.failure) std::rethrow_exception(task.failure);
}

}  // namespace kelv::common
