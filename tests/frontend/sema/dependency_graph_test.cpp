// What the pass and its validators write into the symbol dependency graph: an edge from what
// is written first to what depends on it.
#include <gtest/gtest.h>

#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

TEST(DependencyGraph, NestedModulesFollowTheirEnclosingModule) {
  auto run =
      analyse({{"/p/a.kelv", "module A { module B { module C { } } }"}, {"/p/m.kelv", "import A;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  // hasEdge looks at direct edges only and is also false when a node is absent. These two checks
  // prove that all three modules have nodes, so the false result for A to A.B.C really means that
  // no shortcut edge is added.
  EXPECT_TRUE(run->hasEdge("A", "A.B"));
  EXPECT_TRUE(run->hasEdge("A.B", "A.B.C"));
  EXPECT_FALSE(run->hasEdge("A", "A.B.C"));
}

TEST(DependencyGraph, AModuleOpenedInSeveralFilesHasOneNode) {
  auto run = analyse({{"/p/a.kelv", "module A { module B { class X { } } }"},
                      {"/p/b.kelv", "module A { module B { class Y { } } }"},
                      {"/p/m.kelv", "import A;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  std::size_t count = 0;
  // Adds 1 for each node named A.B; the null test comes first because the loop reads the name
  // through the pointer.
  for (Symbol* symbol : run->graph.values) count += symbol && symbol->name == "A.B";
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(run->hasEdge("A", "A.B"));
  // A has a single outgoing edge, so opening B a second time adds no further successor.
  EXPECT_EQ(run->graph.node(run->graph.findNode(run->node("A"))).size(), 1u);
}

TEST(DependencyGraph, InitializedExternalsOutsideModulesGetANodeOnly) {
  auto run = analyse({{"/p/m.kelv", "external e = 1, f;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  ASSERT_NE(run->node("e"), nullptr);
  EXPECT_TRUE(run->graph.node(run->graph.findNode(run->node("e"))).empty());
  // f has no initializer, so it gets no node at all, while e has one without edges.
  EXPECT_EQ(run->node("f"), nullptr);
}

TEST(DependencyGraph, BaseClassesInModulesComeBeforeTheirSubclasses) {
  // The classes are written in the reverse of the order they need (C, B, A), so source order alone
  // cannot satisfy the checks below.
  auto run = analyse(
      {{"/p/a.kelv", "module M { class C : B { } class B : A { } class A { } interface I { } class D : A, I { } }"},
       {"/p/m.kelv", "import M;\nclass Outside : M.A { }\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->errors(), std::vector<Diagnostic>{});
  EXPECT_TRUE(run->hasEdge("M.A", "M.B"));
  EXPECT_TRUE(run->hasEdge("M.B", "M.C"));
  EXPECT_TRUE(run->hasEdge("M.A", "M.D"));
  // Interfaces are never the source of an edge, classes outside modules never take part.
  EXPECT_FALSE(run->hasEdge("M.I", "M.D"));
  EXPECT_EQ(run->node("Outside"), nullptr);
  std::vector<std::string> order;
  for (auto index : run->graph.topologicalSort()) order.push_back(run->graph.values[index]->name);
  // Gives the position in the sorted order. A missing name gives order.size(), which would still
  // pass as the right-hand side of EXPECT_LT; the edge checks above rule that out by proving that
  // the nodes exist.
  auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  EXPECT_LT(at("M"), at("M.A"));
  EXPECT_LT(at("M.A"), at("M.B"));
  EXPECT_LT(at("M.B"), at("M.C"));
}

TEST(DependencyGraph, CyclicInheritanceSkipsTheCopyIntoTheGraph) {
  auto run = analyse(
      {{"/p/a.kelv", "module M { class A : B { } class B : A { } }"}, {"/p/m.kelv", "import M;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  // The two positions are the base names in the headers, B at column 21 and A at column 37; lines
  // count from 1 and columns from 0.
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{{164, "Cyclic inheritance is not allowed", "1:21 1:37"}}));
  EXPECT_FALSE(run->hasEdge("M.A", "M.B"));
  EXPECT_FALSE(run->hasEdge("M.B", "M.A"));
}

}  // namespace
}  // namespace kelv::frontend::testing
