// The standard library and the smallest program must type-check without a single diagnostic: a rule that
// reports falsely would break every compile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

namespace kelv::frontend {
namespace {

std::string describe(const common::ErrorReporter& diagnostics) {
  std::string text;
  for (const auto* list : {&diagnostics.errors, &diagnostics.warnings}) {
    for (const auto& diagnostic : *list) {
      text += std::to_string(diagnostic.code) + " " + diagnostic.message;
      for (const auto& location : diagnostic.locations) {
        text += " @" + (location.file ? *location.file : std::string("?")) + ":" + std::to_string(location.startLine);
      }
      text += "\n";
    }
  }
  return text;
}

// Parses, links and type-checks the sources with the embedded library.
std::unique_ptr<compiler::ICompiler> typeCheck(const std::vector<compiler::SourceFile>& files) {
  auto compiler = compiler::ICompiler::create();
  EXPECT_TRUE(compiler->parseOnly(files, 0));
  compiler->link();
  compiler->typeCheck();
  return compiler;
}

TEST(WholeLibrary, TypeChecksWithoutDiagnostics) {
  if (!parser::serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build has no embedded library";
  auto compiler = typeCheck({{"hello.kelv", "import System;\nConsole.log(\"hello\");\n"}});
  EXPECT_FALSE(compiler->hasErrors() || compiler->hasWarnings()) << describe(compiler->takeDiagnostics());
}

}  // namespace
}  // namespace kelv::frontend
