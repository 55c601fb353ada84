// Lowered optional operations run in Node.js, on absent and present values.
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

// Put in front of every case. make() and items() count their calls, so a case can print how often
// an operand was evaluated.
const char* const kProgram = R"(external console;
class Box { int? v; Box? next; int get() { return 7; } }
int calls = 0;
Box? make(bool present) { calls++; return present ? new Box() : null; }
int[]? items(bool present) { calls++; return present ? [1, 2] : null; }
)";

TEST(NullableRun, AbsentAndPresentValues) {
  if (!haveNode()) GTEST_SKIP() << "Node.js is not installed";
  struct Case {
    const char* program;
    const char* output;
  };
  // Adding to null leaves null, while 1 followed by += 1 and x++ gives 3. In the Box case ?=
  // stores 2 and += makes it 3; the write through none, which is null, has no effect.
  const Case cases[] = {
      {"Box? b = null; console.log(b?.v); console.log(b?.get());", "null\nnull\n"},
      {"Box? b = new Box(); console.log(b?.get()); console.log(b?.next?.v);", "7\nnull\n"},
      {"int? x = null; console.log(x ?? 3); x = 4; console.log(x ?? 3);", "3\n4\n"},
      {"int? x = null; x ?= 5; x ?= 6; console.log(x);", "5\n"},
      {"int? x = null; x += 1; console.log(x); x = 1; x += 1; x++; console.log(x);", "null\n3\n"},
      {"Box? b = new Box(); b?.v ?= 2; b?.v += 1; console.log(b?.v); Box? none = null; none?.v = 1;", "3\n"},
      // The call that gives the optional array runs once, present or not.
      {"console.log(items(true)[1]); console.log(items(false)[0]); console.log(calls);", "2\nnull\n2\n"},
      {"console.log(make(true)?.get()); console.log(make(false)?.get()); console.log(calls);", "7\nnull\n2\n"},
  };
  // Each case is a program of its own, so calls starts at zero. The source is added to the message
  // to identify the failing case.
  for (const auto& c : cases) EXPECT_EQ(outputOf(std::string(kProgram) + c.program), c.output) << c.program;
}

}  // namespace
}  // namespace kelv::frontend::testing
