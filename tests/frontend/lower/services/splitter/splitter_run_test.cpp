// Split programs run in Node.js: the side effects of the operands happen once each, in source
// order, and branches run only when taken.
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

const char* const kLog = R"(external console;
int f(string name, int value) { console.log(name); return value; }
)";

TEST(SplitterRun, OperandsAreEvaluatedOnceInSourceOrder) {
  if (!haveNode()) GTEST_SKIP() << "Node.js is not installed";
  struct Case {
    const char* program;
    const char* output;
  };
  const Case cases[] = {
      // The target's index before the value; the guarded write happens.
      {"int[] a = [0, 0]; a[f('index', 1)] = f('value', 7); console.log(a[1]);", "index\nvalue\n7\n"},
      // ?? evaluates its right side only for a null left side.
      {"int? n = null; int? s = 5; console.log(s ?? f('right', 1)); console.log(n ?? f('right', 2));", "5\nright\n2\n"},
      // A test after else is evaluated only when the first one failed.
      {"int? m = null; if (f('first', 1) > 0) console.log('then'); else if ((m ?? f('second', 0)) > 0) "
       "console.log('else');",
       "first\nthen\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(outputOf(std::string(kLog) + c.program), c.output) << c.program;
}

}  // namespace
}  // namespace kelv::frontend::testing
