// The whole compile: an inlined library function leaves no call of it, and no declaration of it,
// in the output.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::frontend {
namespace {

TEST(InlinedOutput, InlinedLibraryFunctionsAreGoneFromTheOutput) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "no embedded library";
  auto compiler = compiler::ICompiler::create();
  std::string text;
  ASSERT_TRUE(compiler->compileToString(
      {{"main.kelv", "import System;\ndouble d = -2.5;\nConsole.log(Math.abs(d) + Math.floor(d));\n", false}}, text));
  // The JavaScript functions are called where the library's were...
  EXPECT_NE(text.find("Math.abs(d)"), std::string::npos) << text;
  EXPECT_NE(text.find("Math.floor(d)"), std::string::npos) << text;
  // ...and the library's own bodies, which would return them, are not written.
  EXPECT_EQ(text.find("return(Math.abs("), std::string::npos) << text;
  EXPECT_EQ(text.find("return(Math.floor("), std::string::npos) << text;
}

// A conditionally inlined library function is replaced by its returned value only where the
// literal argument makes its leading test run nothing; elsewhere the call stays.
TEST(InlinedOutput, ConditionalLibraryFunctionsInlineWhereTheirLeadingTestRunsNothing) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "no embedded library";
  const struct {
    const char* expression;
    const char* present;  // text the output holds
    const char* absent;   // text it must not hold
  } cases[] = {
      {"Math.abs(5)", "console.log(5|0)", "int_abs_PB_int_PE"},
      {"Math.abs(-5)", "int_abs_PB_int_PE( -5)", "console.log( -5"},
      {"Math.abs(k)", "int_abs_PB_int_PE(k)", "console.log(k"},
      {"Math.cbrt(8)", "console.log( +Math.pow(8,1/3))", "-Math.pow("},
      {"Math.truncate(3)", "console.log( +Math.floor(3))", "Math.ceil("},
      {"Math.truncate(-3)", "Math.ceil(x)", "console.log( +Math.floor("},
      // A method: the receiver takes the place of this.
      {"[4, 5, 6].first(2).length", ".slice(0,2)", "first("},
  };
  for (const auto& each : cases) {
    auto compiler = compiler::ICompiler::create();
    std::string text;
    const std::string source =
        std::string("import System;\nexternal console;\nint k = -7;\nconsole.log(") + each.expression + ");\n";
    ASSERT_TRUE(compiler->compileToString({{"main.kelv", source, false}}, text)) << each.expression;
    EXPECT_NE(text.find(each.present), std::string::npos) << each.expression << "\n" << text;
    EXPECT_EQ(text.find(each.absent), std::string::npos) << each.expression << "\n" << text;
  }
}

}  // namespace
}  // namespace kelv::frontend
