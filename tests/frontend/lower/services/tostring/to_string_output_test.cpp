// The whole compile: the text of the to-string helpers the output holds.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::frontend {
namespace {

std::string compile(const std::string& source) {
  auto compiler = compiler::ICompiler::create();
  std::string text;
  EXPECT_TRUE(compiler->compileToString({{"main.kelv", source, false}}, text)) << source;
  return text;
}

// A value that is no member of its enumeration still prints: as its number.
TEST(ToStringOutput, AnEnumerationSwitchGivesTheNumberForOtherValues) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "no embedded library";
  const std::string text = compile(
      "import System;\nenum Size { SMALL = -1, MEDIUM, LARGE = 10 }\n"
      "Size[] sizes = [Size.SMALL, Size.LARGE];\nConsole.log(sizes.toString());\n");
  const std::size_t at = text.find("switch(");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string body = text.substr(at, text.find('}', at) - at);
  EXPECT_NE(body.find("case  -1:return('SMALL');"), std::string::npos) << body;
  EXPECT_NE(body.find("case 10:return('LARGE');"), std::string::npos) << body;
  EXPECT_NE(body.find("default:return(''+"), std::string::npos) << body;
}

}  // namespace
}  // namespace kelv::frontend
