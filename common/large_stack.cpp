#include "common/large_stack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KELV_ANNOTATE_STACK_SWITCH 1
#endif

// The body runs on the calling thread, switched onto a stack of its own. A second thread would
// serve as well but costs far more than it seems: once a process has started one, every later
// allocation, free and shared-pointer count takes the locked, atomic path, about a third of a
// whole compile.
namespace kelv::common {

namespace {

struct Switch {
  const std::function<void()>* body = nullptr;
  std::exception_ptr failure;
  ucontext_t caller{};
  ucontext_t callee{};
#ifdef KELV_ANNOTATE_STACK_SWITCH
  void* callerFakeStack = nullptr;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
#endif
};

// makecontext hands the entry only int arguments; a nested call saves and restores this.
thread_local Switch* active = nullptr;

void enter() {
  Switch* run = active;
#ifdef KELV_ANNOTATE_STACK_SWITCH
  __sanitizer_finish_switch_fiber(nullptr, &run->callerBottom, &run->callerSize);
#endif
  try {
    (*run->body)();
  } catch (...) {
    run->failure = std::current_exception();
  }
#ifdef KELV_ANNOTATE_STACK_SWITCH
  // This stack is finished with: no fake frames to keep.
  __sanitizer_start_switch_fiber(nullptr, run->callerBottom, run->callerSize);
#endif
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
  stackBytes = (stackBytes + page - 1) / page * page + page;
  // Reserved, not committed: only the pages a deep walk touches cost memory.
  void* region = ::mmap(nullptr, stackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                        -1, 0);
  if (region == MAP_FAILED) {
    body();
    return;
  }
  // The lowest page is the guard: running off the stack ends the process instead of overwriting memory.
  Switch run;
  run.body = &body;
  if (::mprotect(region, page, PROT_NONE) != 0 || !prepare(run, region, stackBytes)) {
    ::munmap(region, stackBytes);
    body();
    return;
  }

  Switch* outer = active;
  active = &run;
#ifdef KELV_ANNOTATE_STACK_SWITCH
  __sanitizer_start_switch_fiber(&run.callerFakeStack, static_cast<char*>(region) + page, stackBytes - page);
#endif
  const bool switched = ::swapcontext(&run.caller, &run.callee) == 0;
#ifdef KELV_ANNOTATE_STACK_SWITCH
  __sanitizer_finish_switch_fiber(run.callerFakeStack, nullptr, nullptr);
#endif
  active = outer;
  ::munmap(region, stackBytes);
  if (!switched) {
    body();
    return;
  }
  if (run.failure) std::rethrow_exception(run.failure);
}

}  // namespace kelv::common
