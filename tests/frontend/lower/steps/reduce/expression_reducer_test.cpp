// The expression reducer: a conversion applied to a value that already carries it goes, string
// literals are concatenated; anything else stays as it is.
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

struct Case {
  const char* expression;
  const char* expected;
};

std::string reduced(const std::string& expression, const std::string& type) {
  const std::string source = "void test(int x, bool b, string s) { " + type + " v = " + expression + "; }";
  const std::string walked = loweredFunction(source, kReduce);
  // Riding on another walk, with the nodes noted and reduced at the end, it reduces the same.
  const std::string noted = loweredFunction(source, kReduceNoted);
  return walked == noted ? walked : "walked: " + walked + " | noted: " + noted;
}

TEST(ExpressionReducer, RepeatedIntegerConversions) {
  const Case cases[] = {
      {"(x & 255) & 255", "var v = x & 255;"},
      {"(x & 255) & 65535", "var v = (x & 255) & 65535;"},
      {"(x & 127) & 127", "var v = (x & 127) & 127;"},
      {"(x | 0) | 0", "var v = x | 0;"},
      {"((int) (x | 0)) | 0", "var v = x | 0;"},
      {"(x | 1) | 0", "var v = (x | 1) | 0;"},
      {"((x << 24 >> 24) << 24) >> 24", "var v = x << 24 >> 24;"},
      {"((x << 16 >> 16) << 16) >> 16", "var v = x << 16 >> 16;"},
      {"x << 24 >> 24", "var v = x << 24 >> 24;"},
      {"((x << 16 >> 16) << 24) >> 24", "var v = ((x << 16 >> 16) << 24) >> 24;"},
  };
  for (const auto& c : cases) EXPECT_EQ(reduced(c.expression, "int"), c.expected) << c.expression;
  EXPECT_EQ(reduced("(x >>> 0) >>> 0", "unsigned int"), "var v = x >>> 0;");
}

TEST(ExpressionReducer, RepeatedNegationsAndSigns) {
  EXPECT_EQ(reduced("!!(!b)", "bool"), "var v = !b;");
  EXPECT_EQ(reduced("!!b", "bool"), "var v = !!b;");
  EXPECT_EQ(reduced("+5", "int"), "var v = 5;");
  EXPECT_EQ(reduced("+(+x)", "int"), "var v = +x;");
}

TEST(ExpressionReducer, StringLiteralsAreConcatenated) {
  EXPECT_EQ(reduced("'a' + 'b'", "string"), "var v = 'ab';");
  EXPECT_EQ(reduced("(s + 'a') + 'b'", "string"), "var v = s + 'ab';");
  EXPECT_EQ(reduced("s + \"it's\" + '\\n'", "string"), "var v = s + 'it\\'s\\n';");
  EXPECT_EQ(reduced("'a' + 'b' + 'c'", "string"), "var v = 'abc';");
  EXPECT_EQ(reduced("s + 'a' + 'b' + 'c'", "string"), "var v = s + 'abc';");
}

TEST(ExpressionReducer, NodesTakenAwayByAnInnerReductionAreNotReducedAgain) {
  // Each inner reduction takes away nodes the next one would meet: noted ones included.
  EXPECT_EQ(reduced("((x | 0) | 0) | 0", "int"), "var v = x | 0;");
  EXPECT_EQ(reduced("!!(!!(!b))", "bool"), "var v = !b;");
  EXPECT_EQ(reduced("+(+(+x))", "int"), "var v = +x;");
  EXPECT_EQ(reduced("((x & 255) & 255) & 255", "int"), "var v = x & 255;");
}

}  // namespace
}  // namespace kelv::frontend::testing
