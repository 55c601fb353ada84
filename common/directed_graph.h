#pragma once
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/directed_graph_node_set.h"

namespace kelv::frontend {

// Dense, never reused node indices; successor sets iterate in increasing index order
// so that every algorithm gives the same answer for the same sequence of operations.
class DirectedGraphBase {
 public:
  using NodeSet = DirectedGraphNodeSet;
  static constexpr std::uint64_t kNoNode = ~std::uint64_t{0};

  virtual ~DirectedGraphBase() = default;
  virtual void removeNode(std::uint64_t index);
  virtual void clear();

  std::uint64_t addNode();
  void addEdge(std::uint64_t from, std::uint64_t to) {
    if (successors[from].insert(to).second && cycleState_ == CycleState::None) newEdges_.emplace_back(from, to);
  }
  // Changing a successor set directly forgets what hasCycle knew.
  NodeSet& node(std::uint64_t index) {
    forgetCycleState();
    return successors[index];
  }
  const NodeSet& node(std::uint64_t index) const { return successors[index]; }
  void moveSuccessors(std::uint64_t from, std::uint64_t to);
  std::uint64_t firstNode() const;
  std::uint64_t lastNode() const;
  std::vector<std::uint64_t> liveNodes() const;
  bool isAlive(std::uint64_t index) const { return index < alive.size() && alive[index]; }
  std::uint64_t slotCount() const { return successors.size(); }

  // Passes ask after every few edges they add: when the graph was known to be acyclic and only
  // edges were added since, only those edges are tried (one closes a cycle when its head reaches
  // its tail), so that the question costs what the new edges reach, not the whole graph.
  bool hasCycle() const;
  // Only the components that form cycles, in reverse topological order.
  std::vector<NodeSet> findStronglyConnectedComponents() const;
  // Internal error 8 on a cycle.
  std::deque<std::uint64_t> topologicalSort() const;

  std::uint64_t liveCount = 0;
  std::vector<bool> alive;
  std::vector<NodeSet> successors;

 private:
  enum class CycleState : unsigned char { Unknown, None, Cyclic };
  bool hasCycleFromScratch() const;
  bool reaches(std::uint64_t from, std::uint64_t to) const;
  void forgetCycleState() {
    cycleState_ = CycleState::Unknown;
    newEdges_.clear();
  }
  mutable CycleState cycleState_ = CycleState::Unknown;
  // Edges added while the graph was known to be acyclic, not yet tried.
  mutable std::vector<std::pair<std::uint64_t, std::uint64_t>> newEdges_;
};

template <typename T>
class DirectedGraph : public DirectedGraphBase {
 public:
  using DirectedGraphBase::addNode;

  std::uint64_t addNode(T key) {
    const std::uint64_t index = DirectedGraphBase::addNode();
    values.push_back(key);
    indexOf[key] = index;
    return index;
  }
  // All bits set when the key has no node.
  std::uint64_t findNode(T key) const {
    auto it = indexOf.find(key);
    return it == indexOf.end() ? kNoNode : it->second;
  }
  std::uint64_t nodeIndex(T key) {
    const std::uint64_t found = findNode(key);
    return found != kNoNode ? found : addNode(key);
  }
  void removeNode(std::uint64_t index) override {
    DirectedGraphBase::removeNode(index);
    values[index] = nullptr;
  }
  void clear() override {
    DirectedGraphBase::clear();
    values.clear();
    indexOf.clear();
  }

  std::vector<T> values;
  std::unordered_map<T, std::uint64_t> indexOf;
};

}  // namespace kelv::frontend
