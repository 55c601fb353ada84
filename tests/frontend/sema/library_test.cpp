// The standard library is compiled with every program: none of the semantic checks may
// report anything in it.
#include <gtest/gtest.h>

#include "compiler/compiler.h"
#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

TEST(SemanticAnalysisOfTheLibrary, CompilesWithoutDiagnostics) {
  for (const char* text : {"", "import System;\nConsole.log(\"hi\");\n"}) {
    auto compiler = compiler::ICompiler::create();
    compiler::CompileResult result;
    std::string js;
    compiler->compile(result, {{"/p/app.kelv", text, false}}, js, false);
    EXPECT_TRUE(result.diagnostics.errors.empty()) << text << ": " << result.diagnostics.errors.front().message;
    EXPECT_TRUE(result.diagnostics.warnings.empty()) << text;
  }
}

// With the names inside each file bound, as the type checker will bind them, the static
// initialization and inheritance checks follow every reference of the library: still nothing.
TEST(SemanticAnalysisOfTheLibrary, BoundNamesReportNothingEither) {
  auto run = analyse({{"/p/app.kelv", "import System;\nConsole.log(\"hi\");\n"}}, true);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->errors(), std::vector<Diagnostic>{});
  EXPECT_TRUE(run->diagnostics.warnings.empty());
  // The library's modules and base classes are in the graph, and it sorts.
  EXPECT_NE(run->node("System"), nullptr);
  EXPECT_TRUE(run->hasEdge("System.Object", "System.Exception"));
  EXPECT_NO_THROW(run->graph.topologicalSort());
}

// Two runs over the same sources give the same graph: node numbers fix the output order.
TEST(SemanticAnalysisOfTheLibrary, TheGraphIsTheSameOnEveryRun) {
  auto names = [] {
    auto run = analyse({{"/p/app.kelv", "import System;\n"}}, true);
    std::vector<std::string> order;
    for (auto index : run->graph.topologicalSort()) order.push_back(run->graph.values[index]->name);
    return order;
  };
  const auto first = names();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(names(), first);
}

}  // namespace
}  // namespace kelv::frontend::testing
