// Generated positions follow JavaScript's own line breaks: raw literal text may carry CR,
// CR LF, U+2028 or U+2029 (a line continuation), and the engine starts a new line at each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/compiler.h"

namespace kelv::backend::js {
namespace {

std::string mappingsOf(const std::string& source) {
  auto compiler = compiler::ICompiler::create();
  compiler->disableStandardLibrary();
  compiler::CompileResult result;
  std::string text;
  compiler->compile(result, {{"/t/main.kelv", source, false}}, text, true);
  if (!result.diagnostics.errors.empty()) return "compile failed";
  const std::string map = result.sourceMap.toString();
  const std::string key = "\"mappings\":\"";
  const std::size_t at = map.find(key);
  return at == std::string::npos ? map : map.substr(at + key.size());
}

// Every break gives the same positions as a line feed, on both sides of the map.
TEST(CodeGenPositions, LineContinuationsInStringsEndGeneratedLines) {
  const auto withBreak = [](const std::string& lineBreak) {
    return "var a = \"one\\" + lineBreak + "two\"; var b = 1;\nvar c = b;\n";
  };
  const std::string expected = mappingsOf(withBreak("\n"));
  ASSERT_NE(expected, "compile failed");
  // Four generated lines: the header, an empty line, the code up to the break, the rest.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), ';'), 3) << expected;
  for (const char* lineBreak : {"\r", "\r\n", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(mappingsOf(withBreak(lineBreak)), expected) << "break " << ::testing::PrintToString(lineBreak);
  }
}

}  // namespace
}  // namespace kelv::backend::js
