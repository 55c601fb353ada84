#include "common/directed_graph.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "common/internal_error.h"

namespace kelv::frontend {

namespace {
constexpr std::uint64_t kUnset = std::numeric_limits<std::uint64_t>::max();
enum Colour : unsigned char { New = 0, OnPath = 1, Finished = 2 };
}  // namespace

std::uint64_t DirectedGraphBase::addNode() {
  const std::uint64_t index = successors.size();
  successors.emplace_back();
  alive.push_back(true);
  ++liveCount;
  return index;
}

void DirectedGraphBase::removeNode(std::uint64_t index) {
  forgetCycleState();
  successors[index].clear();
  for (auto& set : successors) set.erase(index);
  alive[index] = false;
  --liveCount;
}

void DirectedGraphBase::clear() {
  forgetCycleState();
  successors.clear();
  alive.clear();
  liveCount = 0;
}

void DirectedGraphBase::moveSuccessors(std::uint64_t from, std::uint64_t to) {
  forgetCycleState();
  if (successors[to].empty()) {
    std::swap(successors[from], successors[to]);
    return;
  }
  successors[to].insert(successors[from].begin(), successors[from].end());
  successors[from].clear();
}

std::uint64_t DirectedGraphBase::firstNode() const {
  for (std::uint64_t i = 0; i < alive.size(); ++i) {
    if (alive[i]) return i;
  }
  return 0;
}

std::uint64_t DirectedGraphBase::lastNode() const {
  for (std::uint64_t i = alive.size(); i-- > 0;) {
    if (alive[i]) return i;
  }
  return static_cast<std::uint64_t>(alive.size()) - 1;
}

std::vector<std::uint64_t> DirectedGraphBase::liveNodes() const {
  std::vector<std::uint64_t> nodes;
  for (std::uint64_t i = 0; i < alive.size(); ++i) {
    if (alive[i]) nodes.push_back(i);
  }
  return nodes;
}

bool DirectedGraphBase::hasCycle() const {
  if (cycleState_ == CycleState::None) {
    // Acyclic before these edges: a cycle now runs through one of them.
    for (const auto& [from, to] : newEdges_) {
      if (reaches(to, from)) {
        cycleState_ = CycleState::Cyclic;
        break;
      }
    }
    newEdges_.clear();
    return cycleState_ == CycleState::Cyclic;
  }
  if (cycleState_ == CycleState::Cyclic) return true;  // edges are only ever added meanwhile
  cycleState_ = hasCycleFromScratch() ? CycleState::Cyclic : CycleState::None;
  newEdges_.clear();
  return cycleState_ == CycleState::Cyclic;
}

bool DirectedGraphBase::reaches(std::uint64_t from, std::uint64_t to) const {
  if (from == to) return true;
  // Most new edges start at a node with no way on: no table the size of the graph for those.
  if (successors[from].empty()) return false;
  std::vector<bool> seen(successors.size(), false);
  std::vector<std::uint64_t> work{from};
  seen[from] = true;
  while (!work.empty()) {
    const std::uint64_t v = work.back();
    work.pop_back();
    for (std::uint64_t s : successors[v]) {
      if (s == to) return true;
      if (!seen[s]) {
        seen[s] = true;
        work.push_back(s);
      }
    }
  }
  return false;
}

bool DirectedGraphBase::hasCycleFromScratch() const {
  const auto live = liveNodes();
  if (live.empty()) return false;
  std::vector<unsigned char> colour(live.back() + 1, New);
  std::function<bool(std::uint64_t)> visit = [&](std::uint64_t v) {
    if (colour[v] == OnPath) return true;
    if (colour[v] == Finished) return false;
    colour[v] = OnPath;
    for (std::uint64_t s : successors[v]) {
      if (visit(s)) return true;
    }
    colour[v] = Finished;
    return false;
  };
  // Roots in increasing order; a search that finds no cycle finishes all it reaches.
  for (const std::uint64_t r : live) {
    if (colour[r] == Finished) continue;
    colour[r] = OnPath;
    for (std::uint64_t s : successors[r]) {
      if (visit(s)) return true;
    }
    colour[r] = Finished;
  }
  return false;
}

std::deque<std::uint64_t> DirectedGraphBase::topologicalSort() const {
  // Depth first from each live node not yet finished, smallest first, successors in their
  // order; a node goes in front when all it reaches is placed. An explicit path instead of a
  // set of unvisited nodes and a recursive function: no allocation per node.
  std::deque<std::uint64_t> result;
  std::vector<unsigned char> colour(successors.size(), New);
  std::vector<std::pair<std::uint64_t, NodeSet::const_iterator>> path;
  for (std::uint64_t root = 0; root < alive.size(); ++root) {
    if (!alive[root] || colour[root] == Finished) continue;
    colour[root] = OnPath;
    path.emplace_back(root, successors[root].begin());
    while (!path.empty()) {
      const std::uint64_t v = path.back().first;
      NodeSet::const_iterator& next = path.back().second;
      if (next == successors[v].end()) {
        result.push_front(v);
        colour[v] = Finished;
        path.pop_back();
        continue;
      }
      const std::uint64_t s = *next++;
      if (colour[s] == OnPath) kelv::common::throwInternalError(kelv::diag::CyclicTopologicalSort);
      if (colour[s] == Finished) continue;
      colour[s] = OnPath;
      path.emplace_back(s, successors[s].begin());
    }
  }
  return result;
}

std::vector<DirectedGraphBase::NodeSet> DirectedGraphBase::findStronglyConnectedComponents() const {
  std::vector<NodeSet> result;
  const auto live = liveNodes();
  if (live.empty()) return result;
  const std::size_t size = live.back() + 1;
  std::vector<std::uint64_t> index(size, kUnset), low(size, kUnset);
  std::vector<bool> onStack(size, false);
  std::vector<std::uint64_t> stack;
  std::uint64_t counter = 0;
  std::function<void(std::uint64_t)> connect = [&](std::uint64_t v) {
    index[v] = low[v] = counter++;
    stack.push_back(v);
    onStack[v] = true;
    for (std::uint64_t w : successors[v]) {
      if (index[w] == kUnset) {
        connect(w);
        if (low[w] < low[v]) low[v] = low[w];
      } else if (onStack[w] && index[w] < low[v]) {
        low[v] = index[w];
      }
    }
    if (low[v] != index[v]) return;
    // The component is the top of the stack down to v; sorted first, so that the set takes
    // each member at its end.
    auto bottom = stack.end();
    do --bottom;
    while (*bottom != v);
    for (auto it = bottom; it != stack.end(); ++it) onStack[*it] = false;
    std::sort(bottom, stack.end());
    NodeSet component(bottom, stack.end());
    stack.erase(bottom, stack.end());
    if (component.size() >= 2 || successors[v].count(v) != 0) result.push_back(std::move(component));
  };
  // Roots in increasing order among the nodes no search has reached yet.
  for (const std::uint64_t r : live) {
    if (index[r] == kUnset) connect(r);
  }
  return result;
}

}  // namespace kelv::frontend
