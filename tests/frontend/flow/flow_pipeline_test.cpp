#include <gtest/gtest.h>

#include "compiler/compiler.h"

namespace kelv::compiler {
namespace {

// The compiler object runs the flow checks after semantic analysis: their error fails the
// compile. (Names are not bound before linking lands, so the case needs no reference.)
TEST(FlowChecksInTheCompiler, AnUnassignedVariableFailsTheCompile) {
  auto compiler = ICompiler::create();
  compiler->disableStandardLibrary();
  CompileResult result;
  std::string text;
  compiler->compile(result, {{"/p/a.kelv", "int x;\n", false}}, text, false);
  ASSERT_EQ(result.diagnostics.errors.size(), 1u);
  EXPECT_EQ(result.diagnostics.errors[0].code, 6000u);
  EXPECT_EQ(result.diagnostics.errors[0].message, "Variable `x' is not initialized");
  EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace kelv::compiler
