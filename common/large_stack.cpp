#include "common/large_stack.h"

#include <exception>
#include <memory>

#include "common/arena.h"
#include "common/sanitizer.h"

#if KELV_ADDRESS_SANITIZER
#include <pthread.h>
#else
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#endif

namespace kelv::common {

#if KELV_ADDRESS_SANITIZER

// The address sanitizer does not follow a switched stack, so its builds run the body on a thread.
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

#else

// The body runs on the calling thread, switched onto a stack of its own. A second thread would
// serve as well but costs far more than it seems: once a process has started one, every later
// allocation, free and shared-pointer count takes the locked, atomic path, about a third of a
// whole compile.
namespace {

struct Switch {
  const std::function<void()>* body = nullptr;
  std::exception_ptr failure;
  ucontext_t caller{};
  ucontext_t callee{};
};

// makecontext hands the entry only int arguments; a nested call saves and restores this.
thread_local Switch* active = nullptr;

void enter() {
  Switch* run = active;
  try {
    (*run->body)();
  } catch (...) {
    run->failure = std::current_exception();
  }
  // Returning resumes uc_link, the caller.
}

// Apart from the caller so that no local of it lives across getcontext, which returns twice in principle.
bool prepare(Switch& run, void* stack, std::size_t bytes) {
  if (::getcontext(&run.callee) != 0) return false;
  run.callee.uc_stack.ss_sp = stack;
  run.callee.uc_stack.ss_size = bytes;
  run.callee.uc_link = &run.caller;
  ::makecontext(&run.callee, enter, 0);
  return true;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& body, std::size_t stackBytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t bytes = (stackBytes + page - 1) / page * page + page;
  // Reserved, not committed: only the pages a deep walk touches cost memory.
  void* region =
      ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (region == MAP_FAILED) {
    body();
    return;
  }
  // The lowest page is the guard: running off the stack ends the process instead of overwriting memory.
  Switch run;
  run.body = &body;
  bool switched = ::mprotect(region, page, PROT_NONE) == 0 && prepare(run, region, bytes);
  if (switched) {
    Switch* outer = active;
    active = &run;
    switched = ::swapcontext(&run.caller, &run.callee) == 0;
    active = outer;
  }
  ::munmap(region, bytes);
  if (!switched) {
    body();
    return;
  }
  if (run.failure) std::rethrow_exception(run.failure);
}

#endif

}  // namespace kelv::common
