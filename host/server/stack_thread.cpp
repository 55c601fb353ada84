/*
 * Runs a function on a pthread whose stack size the caller picks, and lets a running thread give
 * back stack pages it no longer uses. The body crosses to the new thread as a heap-allocated
 * function, which that thread then owns. A handle that has started a thread must be joined or
 * detached before it is destroyed or assigned over, or the process terminates. Releasing stack
 * concerns the calling thread alone and needs no handle.
 */
#include "server/stack_thread.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace luahelm::server {
namespace {

// Kept resident below the current frame: the ordinary depth of a request.
constexpr std::uintptr_t kKeptStackBytes = std::uintptr_t{1} << 20;

void* runBody(void* argument) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
  (*body)();
  return nullptr;
}

}  // namespace

StackThread::StackThread(std::size_t stackBytes, std::function<void()> body) {
  pthread_attr_t attributes;
  int err = pthread_attr_init(&attributes);
  if (err != 0) throw std::system_error(err, std::generic_category(), "pthread_attr_init");
  err = pthread_attr_setstacksize(&attributes, stackBytes);
  auto* heapBody = new std::function<void()>(std::move(body));
  if (err == 0) err = pthread_create(&thread_, &attributes, runBody, heapBody);
  pthread_attr_destroy(&attributes);
  if (err != 0) {
    // No thread exists to take the body over, so it is freed here and not in runBody.
    delete heapBody;
    throw std::system_error(err, std::generic_category(), "pthread_create");
  }
  started_ = true;
}

StackThread::~StackThread() {
  if (started_) std::terminate();
}

// The source keeps its old thread id, but with started_ false its join and detach do nothing.
StackThread::StackThread(StackThread&& other) noexcept
    : thread_(other.thread_), started_(std::exchange(other.started_, false)) {}

StackThread& StackThread::operator=(StackThread&& other) noexcept {
  if (started_) std::terminate();
  thread_ = other.thread_;
  started_ = std::exchange(other.started_, false);
  return *this;
}

void StackThread::join() {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
}

void StackThread::detach() {
  if (!started_) return;
  pthread_detach(thread_);
  started_ = false;
}

namespace {

// The lowest page-aligned address of the calling thread's stack; 0 when unknown.
std::uintptr_t stackBottom() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
  pthread_attr_destroy(&attributes);
  if (!known) return 0;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // Rounds up to a whole page, as madvise needs an aligned start: with 4096-byte pages 0x1234
  // becomes 0x2000.
  return (reinterpret_cast<std::uintptr_t>(low) + page - 1) & ~(page - 1);
}

}  // namespace

void releaseUnusedStack() {
  // Looked up once per thread, since the bottom of its stack stays put.
  thread_local const std::uintptr_t bottom = stackBottom();
  if (bottom == 0) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const int here = 0;
  const auto frame = reinterpret_cast<std::uintptr_t>(&here);
  if (frame < bottom + kKeptStackBytes) return;
  // The stack grows downwards, so what lies below the frame is unused. With the frame 5 MiB above
  // bottom, the lowest 4 MiB are released; the test above keeps this subtraction from reaching
  // below bottom.
  const std::uintptr_t end = (frame - kKeptStackBytes) & ~(page - 1);
  if (end > bottom) ::madvise(reinterpret_cast<void*>(bottom), end - bottom, MADV_DONTNEED);
}

}  // namespace luahelm::server
