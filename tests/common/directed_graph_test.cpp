#include "common/directed_graph.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "common/union_find.h"

namespace kelv::frontend {
namespace {

using Set = DirectedGraphBase::NodeSet;

DirectedGraphBase graphWith(std::uint64_t nodes, std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> edges) {
  DirectedGraphBase graph;
  for (std::uint64_t i = 0; i < nodes; ++i) graph.addNode();
  for (const auto& [from, to] : edges) graph.addEdge(from, to);
  return graph;
}

TEST(DirectedGraph, EmptyGraph) {
  DirectedGraphBase graph;
  EXPECT_FALSE(graph.hasCycle());
  EXPECT_TRUE(graph.findStronglyConnectedComponents().empty());
  EXPECT_TRUE(graph.topologicalSort().empty());
  EXPECT_EQ(graph.lastNode(), ~0ULL);
}

TEST(DirectedGraph, SelfEdgeIsACycle) {
  auto graph = graphWith(1, {{0, 0}});
  EXPECT_TRUE(graph.hasCycle());
  EXPECT_EQ(graph.findStronglyConnectedComponents(), (std::vector<Set>{{0}}));
  EXPECT_THROW(graph.topologicalSort(), std::runtime_error);
}

// Asked after every edge, as the passes do: the answer must be the whole graph's, also when the
// edge that closes a cycle is far from the first edges, and after nodes are removed.
TEST(DirectedGraph, CycleQuestionAfterEveryEdgeMatchesTheWholeGraph) {
  DirectedGraphBase graph;
  for (int i = 0; i < 6; ++i) graph.addNode();
  EXPECT_FALSE(graph.hasCycle());
  for (const auto& [from, to] : {std::pair<std::uint64_t, std::uint64_t>{0, 1}, {1, 2}, {2, 3}, {4, 5}, {0, 3}}) {
    graph.addEdge(from, to);
    EXPECT_FALSE(graph.hasCycle());
  }
  graph.addEdge(3, 1);  // 1 -> 2 -> 3 -> 1
  graph.addEdge(5, 4);  // added before the question: both new edges are tried
  EXPECT_TRUE(graph.hasCycle());
  graph.addEdge(0, 5);
  EXPECT_TRUE(graph.hasCycle());
  graph.removeNode(3);
  EXPECT_TRUE(graph.hasCycle());  // 4 -> 5 -> 4 is still there
  graph.removeNode(4);
  EXPECT_FALSE(graph.hasCycle());
  graph.node(5).insert(0);  // a direct change of a successor set is seen too
  graph.addEdge(1, 5);
  EXPECT_TRUE(graph.hasCycle());
}

TEST(DirectedGraph, ComponentsFormOnlyFromCycles) {
  auto graph = graphWith(5, {{0, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 3}});
  EXPECT_TRUE(graph.hasCycle());
  EXPECT_EQ(graph.findStronglyConnectedComponents(), (std::vector<Set>{{0, 1, 2}}));
}

TEST(DirectedGraph, ComponentsComeInReverseTopologicalOrder) {
  auto graph = graphWith(4, {{0, 1}, {1, 0}, {1, 2}, {2, 3}, {3, 2}});
  EXPECT_EQ(graph.findStronglyConnectedComponents(), (std::vector<Set>{{2, 3}, {0, 1}}));
}

TEST(DirectedGraph, TopologicalOrderRespectsEveryEdge) {
  auto graph = graphWith(6, {{5, 2}, {2, 0}, {4, 0}, {4, 1}, {3, 1}, {5, 4}, {0, 3}});
  const auto order = graph.topologicalSort();
  ASSERT_EQ(order.size(), 6u);
  std::vector<std::size_t> position(6);
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  for (std::uint64_t from = 0; from < 6; ++from) {
    for (std::uint64_t to : graph.node(from)) EXPECT_LT(position[from], position[to]) << from << "->" << to;
  }
  auto chain = graphWith(3, {{1, 2}, {0, 1}});
  EXPECT_EQ(chain.topologicalSort(), (std::deque<std::uint64_t>{0, 1, 2}));
}

// The order itself is what the output follows: roots smallest first, successors in order,
// each node ahead of all it reaches; removed slots are skipped, a cycle anywhere on the path
// is an internal error.
TEST(DirectedGraph, TopologicalOrderIsTheDepthFirstOne) {
  const struct {
    std::uint64_t nodes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
    std::vector<std::uint64_t> removed;
    std::deque<std::uint64_t> order;
  } cases[] = {
      {6, {{5, 2}, {2, 0}, {4, 0}, {4, 1}, {3, 1}, {5, 4}, {0, 3}}, {}, {5, 4, 2, 0, 3, 1}},
      {4, {}, {}, {3, 2, 1, 0}},
      {5, {{0, 4}, {0, 2}, {2, 1}, {3, 0}}, {}, {3, 0, 4, 2, 1}},
      {5, {{0, 1}, {1, 2}, {3, 4}}, {1}, {3, 4, 2, 0}},
  };
  for (const auto& c : cases) {
    DirectedGraphBase graph;
    for (std::uint64_t i = 0; i < c.nodes; ++i) graph.addNode();
    for (const auto& [from, to] : c.edges) graph.addEdge(from, to);
    for (std::uint64_t index : c.removed) graph.removeNode(index);
    EXPECT_EQ(graph.topologicalSort(), c.order) << c.nodes << " nodes, " << c.edges.size() << " edges";
  }
  auto deepCycle = graphWith(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 2}});
  EXPECT_THROW(deepCycle.topologicalSort(), std::runtime_error);
}

TEST(DirectedGraph, RemovedNodesKeepTheirSlots) {
  auto graph = graphWith(3, {{0, 1}, {1, 2}, {0, 1}});
  EXPECT_EQ(graph.node(0).size(), 1u);
  graph.removeNode(1);
  EXPECT_EQ(graph.liveNodes(), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_TRUE(graph.node(0).empty());
  EXPECT_EQ(graph.addNode(), 3u);
  EXPECT_EQ(graph.liveCount, 3u);
  graph.removeNode(0);
  EXPECT_EQ(graph.firstNode(), 2u);
  EXPECT_EQ(graph.lastNode(), 3u);
}

TEST(DirectedGraph, MoveSuccessorsUnites) {
  auto graph = graphWith(4, {{0, 2}, {1, 3}});
  graph.moveSuccessors(0, 1);
  EXPECT_TRUE(graph.node(0).empty());
  EXPECT_EQ(graph.node(1), (Set{2, 3}));
  graph.moveSuccessors(1, 2);
  EXPECT_EQ(graph.node(2), (Set{2, 3}));
}

TEST(DirectedGraph, TypedGraphForgetsRemovedKeys) {
  int a = 0, b = 0;
  DirectedGraph<int*> graph;
  graph.addNode(&a);
  const auto ib = graph.addNode(&b);
  graph.removeNode(ib);
  EXPECT_EQ(graph.values[ib], nullptr);
  graph.clear();
  EXPECT_TRUE(graph.values.empty());
  EXPECT_TRUE(graph.indexOf.empty());
  EXPECT_EQ(graph.addNode(&a), 0u);
}

TEST(DirectedGraph, KeyedLookups) {
  int a = 0, b = 0;
  DirectedGraph<int*> graph;
  EXPECT_EQ(graph.findNode(&a), DirectedGraphBase::kNoNode);
  const auto ia = graph.nodeIndex(&a);
  EXPECT_EQ(graph.nodeIndex(&a), ia);
  EXPECT_EQ(graph.liveCount, 1u);
  // A second node for a key re-maps it; the old node stays.
  const auto again = graph.addNode(&a);
  EXPECT_NE(again, ia);
  EXPECT_EQ(graph.findNode(&a), again);
  EXPECT_EQ(graph.liveCount, 2u);
  const auto ib = graph.nodeIndex(&b);
  graph.addEdge(again, ib);
  graph.addEdge(again, ib);
  EXPECT_EQ(graph.node(again).size(), 1u);
}

// Successor sets hold their first values inline and move to the heap past that: order,
// uniqueness and erasure must hold on both sides of the change, and copies and moves must not
// share or lose storage.
TEST(DirectedGraphNodeSet, OrderedDistinctAcrossInlineAndHeapStorage) {
  struct Case {
    std::vector<std::uint64_t> inserted;
    std::vector<std::uint64_t> erased;
    std::vector<std::uint64_t> expected;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}},
      {{4, 4}, {}, {4}},
      {{7, 3}, {}, {3, 7}},
      {{9, 1, 5, 1, 9, 0}, {}, {0, 1, 5, 9}},
      {{1, 2, 3, 4, 5}, {1, 5, 6}, {2, 3, 4}},
      {{8, 6, 4, 2}, {2, 4, 6, 8}, {}},
      {{3, 1, 2}, {2}, {1, 3}},
  };
  for (const Case& c : cases) {
    Set set;
    for (std::uint64_t v : c.inserted) set.insert(v);
    for (std::uint64_t v : c.erased) set.erase(v);
    const std::vector<std::uint64_t> held(set.begin(), set.end());
    EXPECT_EQ(held, c.expected) << c.inserted.size() << " inserted";
    EXPECT_EQ(set.size(), c.expected.size());
    for (std::uint64_t v : c.expected) EXPECT_EQ(set.count(v), 1u);
    for (std::uint64_t v : c.erased) EXPECT_EQ(set.count(v), 0u);

    Set copy(set);
    Set moved(std::move(copy));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved, set);
    moved.insert(100);  // the original does not see it
    EXPECT_NE(moved, set);
    Set assigned;
    assigned = moved;
    assigned.swap(set);
    EXPECT_EQ(assigned.size(), c.expected.size());
    EXPECT_EQ(set, moved);
  }
  EXPECT_TRUE((Set{1, 2}).insert(3).second);
  EXPECT_FALSE((Set{1, 2, 3}).insert(2).second);
}

// The strongly connected components are built from the search's stack: each must come out
// sorted, whichever way round the cycle was entered.
TEST(DirectedGraph, ComponentsOfManyMembersAreSorted) {
  auto graph = graphWith(6, {{0, 5}, {5, 3}, {3, 4}, {4, 1}, {1, 0}, {2, 2}});
  EXPECT_EQ(graph.findStronglyConnectedComponents(), (std::vector<Set>{{0, 1, 3, 4, 5}, {2}}));
}

TEST(UnionFind, RanksAndTies) {
  UnionFindBase sets;
  const auto a = sets.add(), b = sets.add(), c = sets.add();
  EXPECT_TRUE(sets.sameSet(a, a));
  EXPECT_FALSE(sets.sameSet(a, b));
  sets.unite(a, b);
  EXPECT_EQ(sets.elements[a].parent, b);
  EXPECT_EQ(sets.elements[b].rank, 1u);
  sets.unite(c, a);
  EXPECT_EQ(sets.elements[c].parent, b);
  EXPECT_TRUE(sets.sameSet(c, a));
  sets.unite(a, c);
  EXPECT_EQ(sets.elements[b].rank, 1u);
  sets.clear();
  EXPECT_EQ(sets.add(), 0u);
}

TEST(UnionFind, TypedValues) {
  UnionFind<std::string> sets;
  EXPECT_FALSE(sets.sameSetValues("x", "y"));
  EXPECT_TRUE(sets.values.empty());
  sets.uniteValues("x", "y");
  sets.uniteValues("z", "w");
  EXPECT_TRUE(sets.sameSetValues("x", "y"));
  EXPECT_FALSE(sets.sameSetValues("x", "z"));
  sets.uniteValues("y", "w");
  EXPECT_TRUE(sets.sameSetValues("x", "z"));
  sets.clear();
  EXPECT_TRUE(sets.indexOf.empty());
}

}  // namespace
}  // namespace kelv::frontend
