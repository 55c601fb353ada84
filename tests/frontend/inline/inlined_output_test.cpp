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

}  // namespace
}  // namespace kelv::frontend
