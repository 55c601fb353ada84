#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "server/stack_thread.h"

namespace luahelm::server {
namespace {

// Recurses `levels` frames of 64 KiB each, touching every frame, and
// returns the address of the deepest one.
__attribute__((noinline)) std::uintptr_t touchDeep(int levels) {
  volatile char frame[65536];
  std::memset(const_cast<char*>(frame), levels & 0xFF, sizeof frame);
  if (levels == 0) return reinterpret_cast<std::uintptr_t>(&frame[0]);
  const std::uintptr_t deepest = touchDeep(levels - 1);
  return frame[levels % 100] == 1 ? deepest + 1 : deepest;  // keeps the frame from being folded away
}

bool resident(std::uintptr_t address) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  unsigned char state = 0;
  if (::mincore(reinterpret_cast<void*>(address & ~(page - 1)), page, &state) != 0) return false;
  return (state & 1) != 0;
}

TEST(StackThread, RunsDeepCallsAndGivesTheirPagesBack) {
  bool before = false;
  bool after = true;
  bool shallowKept = false;
  StackThread thread(std::size_t{256} << 20, [&] {
    const int here = 0;
    const auto shallow = reinterpret_cast<std::uintptr_t>(&here) - 4096;
    const std::uintptr_t deepest = touchDeep(1000);  // 64 MiB: far past a default stack
    before = resident(deepest);
    releaseUnusedStack();
    after = resident(deepest);
    shallowKept = resident(shallow);
  });
  thread.join();
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(shallowKept);
  EXPECT_FALSE(thread.joinable());
}

}  // namespace
}  // namespace luahelm::server
