/*
 * Checks that a body handed to runOnLargeStack can recurse far past an ordinary stack, that its
 * exceptions reach the caller, and that such calls can nest.
 */
#include "common/large_stack.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace kelv::common {
namespace {

// Deeper than the 8 MiB main stack allows: about 4 KiB a frame.
int recurse(int depth) {
  // Being volatile, the array cannot be optimized away; 20000 levels take about 80 MB.
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  // Depth 0 gives 0 and each level above adds one, so the result equals the starting depth.
  return depth == 0 ? frame[0] : recurse(depth - 1) + 1;
}

TEST(LargeStack, RunsRecursionTheMainStackCannotHold) {
  int result = 0;
  runOnLargeStack([&] { result = recurse(20000); });
  EXPECT_EQ(result, 20000);
}

TEST(LargeStack, RethrowsWhatTheBodyThrows) {
  EXPECT_THROW(runOnLargeStack([] { throw std::runtime_error("x"); }), std::runtime_error);
}

TEST(LargeStack, NestsAndStaysOnTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  int depth = 0;
  runOnLargeStack([&] {
#if !defined(__SANITIZE_ADDRESS__)  // builds with the address sanitizer use a thread
    EXPECT_EQ(std::this_thread::get_id(), caller);
#endif
    EXPECT_THROW(runOnLargeStack([&] {
                   // Stored through the reference before the throw, so 20000 survives it; the 10
                   // added later makes 20010.
                   depth = recurse(20000);
                   throw std::logic_error("inner");
                 }),
                 std::logic_error);
    depth += recurse(10);
  });
  EXPECT_EQ(depth, 20010);
  EXPECT_EQ(std::this_thread::get_id(), caller);
}

}  // namespace
}  // namespace kelv::common
