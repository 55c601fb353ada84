#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/forks/file_forks.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

// The readings a tree holds, by the node classes a fork's alternatives differ in.
std::vector<std::size_t> readingsOf(parser::Node& root) {
  return {nodesOf<parser::GlrForkExpression>(root).size() + nodesOf<parser::GlrForkStatement>(root).size(),
          nodesOf<parser::CallExpression>(root).size(),       nodesOf<parser::CastExpression>(root).size(),
          nodesOf<parser::BinaryExpression>(root).size(),     nodesOf<parser::GenericInstantiation>(root).size(),
          nodesOf<parser::VariableDeclarator>(root).size()};
}

struct FileForkCase {
  const char* path;
  const char* source;
  bool withinFile;  // every name the decisions read is one no other file can change
};

// Decided within its file, a program must read as linking decides it; where a decision reads
// a name another file could declare or merge, the file must be left to linking.
TEST(FileForks, DecidesAsLinkingDoesOrLeavesTheFileToIt) {
  const std::vector<FileForkCase> cases = {
      {"main.kelv", "class C<T> { void f(external b) { var y = (T)(b); } }\n", true},
      {"main.kelv", "class C { void f(external g, external x) { var y = (g)(x); } }\n", true},
      {"main.kelv", "class C { private var g; void f(external x) { var y = (g)(x); } }\n", true},
      // Within an argument list the comma makes the library's casts ambiguous.
      {"lib:main.kelv", "class C<T> { void f(external g, external b) { g(unsafe_cast<T>(b), b); } }\n", true},
      {"lib:main.kelv", "class C<T> { private var g; void f(external b) { g(b, unsafe_cast<T>(b), b); } }\n", true},
      // A class of the file or of a module (declared after its use, or the parser would not
      // fork): another file's module of the same name merges.
      {"main.kelv", "class C { void f(external b) { var y = (T)(b); } }\nclass T { }\n", false},
      {"main.kelv", "module M { class C { void f(external b) { var y = (T)(b); } } class T { } }\n", false},
      // Declared nowhere in the file: another file may declare it.
      {"main.kelv", "class C { void f(external b) { var y = (T)(b); } }\n", false},
      // Top-level code is the file's own scope, which linking may see differently.
      {"main.kelv", "var x = 2;\nvar y = (g)(x);\nvar g = 1;\n", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.source);
    auto linked = linkAll({{each.path, each.source}});
    auto alone = parseSample(each.path, each.source);
    ASSERT_TRUE(linked && alone);
    ASSERT_GT(readingsOf(*alone)[0], 0u) << "the case must hold a fork";
    EXPECT_EQ(frontend::resolveForksWithinFile(*alone), each.withinFile);
    if (!each.withinFile) continue;
    EXPECT_EQ(readingsOf(*alone), readingsOf(linked->program(0)));
    EXPECT_EQ(readingsOf(*alone)[0], 0u);
  }
}

}  // namespace
}  // namespace kelv::symbol_table::testing
