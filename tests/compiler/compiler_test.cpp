#include "compiler/compiler.h"

#include <gtest/gtest.h>

#include "parser/serial/stdlib_loader.h"

namespace kelv::compiler {
namespace {

std::unique_ptr<ICompiler> compilerWithoutLibrary() {
  auto compiler = ICompiler::create();
  compiler->disableStandardLibrary();
  return compiler;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(Compiler, EveryFileIsParsedAndErrorsComeInFileOrder) {
  auto compiler = compilerWithoutLibrary();
  const std::vector<SourceFile> files = {
      {"/p/a.kelv", "var = ;", false}, {"/p/b.kelv", "", false}, {"/p/c.kelv", "}", false}};
  CompileResult result;
  std::string text = "unchanged";
  testing::internal::CaptureStdout();
  compiler->compile(result, files, text, false);
  const std::string echoed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(result.diagnostics.errors.size(), 2u);
  const auto& first = result.diagnostics.errors[0];
  const auto& second = result.diagnostics.errors[1];
  EXPECT_EQ(first.kind, common::PlainText);
  EXPECT_TRUE(startsWith(first.message, "Parse Error: Line 1: ")) << first.message;
  EXPECT_NE(first.message.find(" (/p/a.kelv)"), std::string::npos);
  EXPECT_NE(second.message.find(" (/p/c.kelv)"), std::string::npos);
  EXPECT_EQ(echoed, first.message + "\n" + second.message + "\n");
  EXPECT_EQ(text, "unchanged");
  EXPECT_TRUE(compiler->getPrograms().size() == 1u);
}

TEST(Compiler, EmptySourceCompiles) {
  auto compiler = compilerWithoutLibrary();
  CompileResult result;
  std::string text;
  compiler->compile(result, {{"/p/a.kelv", "", false}}, text, false);
  EXPECT_TRUE(result.diagnostics.errors.empty());
  EXPECT_TRUE(result.diagnostics.warnings.empty());
}

TEST(Compiler, DiagnosticsAreHandedOverOnce) {
  auto compiler = compilerWithoutLibrary();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compiler->parseOnly({{"/p/a.kelv", "}", false}}, 0));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(compiler->hasErrors());
  EXPECT_EQ(compiler->takeDiagnostics().errors.size(), 1u);
  EXPECT_TRUE(compiler->takeDiagnostics().errors.empty());
  EXPECT_FALSE(compiler->hasErrors());
}

TEST(Compiler, SilentParseRecordsNothing) {
  auto compiler = compilerWithoutLibrary();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(compiler->parseOnly({{"/p/a.kelv", "}", false}}, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(compiler->hasErrors());
}

TEST(Compiler, MissingLibraryIsAnErrorNotASuccess) {
  if (parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build embeds the library";
  auto compiler = ICompiler::create();
  CompileResult result;
  std::string text;
  testing::internal::CaptureStdout();
  compiler->compile(result, {{"/p/a.kelv", "", false}}, text, false);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(result.diagnostics.errors.size(), 1u);
  EXPECT_EQ(result.diagnostics.errors[0].message, "Failed to load the standard library");
}

}  // namespace
}  // namespace kelv::compiler
