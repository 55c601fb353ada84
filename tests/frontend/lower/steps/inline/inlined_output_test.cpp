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
      {"Math.cbrt(8)", "console.log(Math.pow(8,1/3))", "-Math.pow("},
      {"Math.truncate(3)", "console.log(Math.floor(3))", "Math.ceil("},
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

// The methods of the primitives' wrapper classes that the library inlines read the primitive
// itself: each call is the JavaScript it forwards to, and no wrapper is built.
TEST(InlinedOutput, WrapperMethodsOfPrimitivesReadTheValueItself) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "no embedded library";
  const struct {
    const char* expression;
    const char* output;  // what the main program's console.log writes
  } cases[] = {
      {"s.indexOf(\"l\")", "console.log(s.indexOf(\"l\"))"},
      {"s.indexOf(\"l\", 3)", "console.log(s.indexOf(\"l\",3))"},
      {"s.lastIndexOf(\"l\")", "console.log(s.lastIndexOf(\"l\"))"},
      {"s.length", "console.log(s.length)"},
      {"s.toUpperCase()", "console.log(s.toUpperCase())"},
      {"s.substring(1, 3)", "console.log(s.substring(1,3))"},
      {"s.slice(1)", "console.log(s.slice(1))"},
      {"s.toString()", "console.log(s)"},
      // The bounds are tested on the text: the receiver and the index, each read twice, are
      // plain values (here the variables themselves); the result, read twice by ??, is held once.
      {"s.charAt(k) ?? `x`", "(e=k<0||k>=s.length?void 0:s.charCodeAt(k),e!=null?e:120)"},
      {"s.charCodeAt(k) ?? 0", "(e=k<0||k>=s.length?void 0:s.charCodeAt(k),e!=null?e:0)"},
      {"k.toString()", "console.log(k.toString())"},
      {"k.toString(16)", "console.log(k.toString(16))"},
      {"k.toFixed(2)", "console.log(k.toFixed(2))"},
      {"b.toString()", "console.log(b.toString())"},
      {"sb.toString()", "console.log(sb.toString())"},
      {"sh.toString()", "console.log(sh.toString())"},
      {"us.toString()", "console.log(us.toString())"},
      {"u.toString()", "console.log(u.toString())"},
      {"d.toString()", "console.log(d.toString())"},
      {"d.toFixed(1)", "console.log(d.toFixed(1))"},
      {"d.toExponential(1)", "console.log(d.toExponential(1))"},
      {"flag.toString()", "console.log(flag?\"true\":\"false\")"},
      {"c.toString()", "console.log(String.fromCharCode(c))"},
      {"(7).toString()", "console.log(7..toString())"},
  };
  for (const auto& each : cases) {
    auto compiler = compiler::ICompiler::create();
    std::string text;
    const std::string source = std::string(
                                   "import System;\nexternal console;\nstring s = \"hello\";\nint k = -7;\n"
                                   "byte b = 200;\nsigned byte sb = -3;\nshort sh = -300;\nunsigned short us = 60000;\n"
                                   "unsigned int u = 4000000000;\ndouble d = 2.5;\nbool flag = false;\nchar c = `q`;\n"
                                   "console.log(") +
                               each.expression + ");\n";
    ASSERT_TRUE(compiler->compileToString({{"main.kelv", source, false}}, text)) << each.expression;
    EXPECT_NE(text.find(each.output), std::string::npos) << each.expression << "\n" << text;
    EXPECT_EQ(text.find("new System."), std::string::npos) << each.expression << "\n" << text;
  }
}

// Boxing written in the program stays, and so does a wrapper whose argument is of another
// type than its parameter: the constructor's conversion is then not the identity.
TEST(InlinedOutput, WrappersTheProgramBuildsStay) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "no embedded library";
  auto compiler = compiler::ICompiler::create();
  std::string text;
  ASSERT_TRUE(compiler->compileToString({{"main.kelv",
                                          "import System;\nexternal console;\nObject o = 5;\nbyte b = 7;\n"
                                          "console.log(o.toString(), new Integer32(b).toString());\n",
                                          false}},
                                        text));
  EXPECT_NE(text.find("new System.Integer32(5)"), std::string::npos) << text;
  EXPECT_NE(text.find("new System.Integer32(b)"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelv::frontend
