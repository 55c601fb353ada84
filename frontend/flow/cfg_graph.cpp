/*
 * Builds a control-flow graph body by body and sorts it for a walk along its edges. A builder
 * appends actions to a current block while callers add blocks, edges and scopes; block ids index
 * both its block list and its directed graph, so the two must grow together. build() then resolves
 * function uses and filters actions over the whole graph, hands the result out and resets the
 * builder. Graphs passed to recycle() feed storage to later ones. buildCfg works on a finished
 * graph, with an explicit stack instead of recursion.
 */
#include "frontend/flow/cfg_graph.h"

#include <algorithm>
#include <utility>

#include "common/internal_error.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

void buildCfg(const CfgGraph& graph, std::uint64_t start, CfgGraph::TopoSortResult& result,
              CfgGraph::TopoSortScratch& scratch) {
  // Cleared before the early return, so an empty graph leaves no results of an earlier sort
  // behind. predecessorStart is then empty too, and predecessors() may not be asked.
  result.order.clear();
  result.predecessorStart.clear();
  result.predecessorList.clear();
  if (graph.blocks.empty()) return;
  const std::size_t count = graph.graph.lastNode() + 1;
  enum Mark : unsigned char { Visited = 1, Finished = 2 };
  std::vector<unsigned char>& marks = scratch.marks;
  marks.assign(count, 0);
  std::vector<std::uint64_t>& postOrder = scratch.postOrder;
  postOrder.clear();
  // Each edge as it is met, (successor, predecessor), grouped by successor at the end.
  std::vector<std::pair<std::uint64_t, std::uint64_t>>& met = scratch.met;
  met.clear();
  // (block, exit): an exit entry finishes the block once its successors are done.
  std::vector<std::pair<std::uint64_t, bool>>& stack = scratch.stack;
  stack.clear();
  postOrder.reserve(count);
  met.reserve(2 * count);
  stack.reserve(2 * count);
  stack.emplace_back(start, false);
  while (!stack.empty()) {
    // Taken by value: the pop and the pushes below would invalidate a reference into the stack.
    const auto [block, exit] = stack.back();
    stack.pop_back();
    if (exit) {
      if (!(marks[block] & Finished)) {
        marks[block] |= Finished;
        postOrder.push_back(block);
      }
      continue;
    }
    // A block can be stacked by several predecessors before it is first popped; the later entries
    // end here, so its edges are recorded once.
    if (marks[block] & Visited) continue;
    marks[block] |= Visited;
    // Pushed below the successors, so it surfaces only after everything stacked above it is done.
    // That is what makes postOrder a post-order.
    if (!(marks[block] & Finished)) stack.emplace_back(block, true);
    for (std::uint64_t successor : graph.graph.node(block)) {
      // Recorded even when the successor was visited already, or joins and loop back edges would
      // lack a predecessor. Blocks not reachable from start are not expanded and so appear as
      // nobody's predecessor.
      met.emplace_back(successor, block);
      if (!(marks[successor] & Visited)) stack.emplace_back(successor, false);
    }
  }
  result.order.assign(postOrder.rbegin(), postOrder.rend());
  // Counting sort by successor. With edges 0->1, 0->2, 2->3, 1->3 met in that order, the counts,
  // shifted up by one, are 0 0 1 1 2 and their running sums 0 0 1 2 4. The list becomes 0 0 2 1,
  // and block 3 owns positions 2 and 3: predecessors 2 and 1.
  result.predecessorStart.assign(count + 1, 0);
  for (const auto& edge : met) ++result.predecessorStart[edge.first + 1];
  for (std::size_t b = 0; b < count; ++b) result.predecessorStart[b + 1] += result.predecessorStart[b];
  result.predecessorList.resize(met.size());
  // A write position per block, advanced as edges are placed. It is a copy because
  // predecessorStart must keep the starts for predecessors().
  std::vector<std::uint64_t>& next = scratch.next;
  next.assign(result.predecessorStart.begin(), result.predecessorStart.end() - 1);
  for (const auto& edge : met) result.predecessorList[next[edge.first]++] = edge.second;
}

CfgGraph::TopoSortResult buildCfg(const CfgGraph& graph, std::uint64_t start) {
  CfgGraph::TopoSortResult result;
  CfgGraph::TopoSortScratch scratch;
  buildCfg(graph, start, result, scratch);
  return result;
}

// A body makes a handful of blocks with a few actions each: room for them is taken at once
// rather than by doubling from one.
constexpr std::size_t kBlocksReserved = 8;

// The chooser is borrowed, not owned. finish() calls it for uses of function symbols, so it must
// live until the last build().
CfgGraph::Builder::Builder(IActionChooser* chooser) : chooser_(chooser) { start(); }

// Leaves one block in place, the one current_ = 0 names, so actions can be appended without
// opening a block first.
void CfgGraph::Builder::start() {
  blocks_.reserve(kBlocksReserved);
  graph_.successors.reserve(kBlocksReserved);
  graph_.alive.reserve(kBlocksReserved);
  newBlock();
}

std::uint64_t CfgGraph::Builder::newBlock() {
  const std::uint64_t id = graph_.addNode();
  if (spareBlocks_.empty()) {
    CfgGraph::Block block;
    block.id = id;
    blocks_.push_back(std::move(block));
    return id;
  }
  // A recycled block arrives with its old id, actions and entry flag; all three are reset here,
  // and clear() keeps the room for actions.
  blocks_.push_back(std::move(spareBlocks_.back()));
  spareBlocks_.pop_back();
  CfgGraph::Block& block = blocks_.back();
  block.id = id;
  block.actions.clear();
  block.functionEntry = false;
  return id;
}

void CfgGraph::Builder::recycle(CfgGraph&& graph) {
  for (CfgGraph::Block& block : graph.blocks) {
    // A block whose list has no room would save no allocation, so it is not kept.
    if (block.actions.capacity() != 0) spareBlocks_.push_back(std::move(block));
  }
  graph.blocks.clear();
  // The lists themselves serve the graph after next (the next one is under way already).
  graph.graph.successors.clear();
  graph.graph.alive.clear();
  spareLists_.blocks.swap(graph.blocks);
  spareLists_.successors.swap(graph.graph.successors);
  spareLists_.alive.swap(graph.graph.alive);
}

// Adds no edge: the caller links the new block to whatever leads to it.
std::uint64_t CfgGraph::Builder::newCurrentBlock() {
  current_ = newBlock();
  return current_;
}

namespace {

// The first entry of a list sorted by function address that does not lie before `function`.
template <typename Entries>
auto entryFor(Entries& entries, const symbol_table::Symbol* function) {
  return std::lower_bound(entries.begin(), entries.end(), function,
                          [](const auto& entry, const symbol_table::Symbol* key) { return entry.first < key; });
}

}  // namespace

// The pointer leads into functionBlocks_ and holds only until the next markFunctionEntry() of a
// new function. finish() adds none, so it can use the result directly.
const std::uint64_t* CfgGraph::Builder::findFunctionBlock(const symbol_table::Symbol* function) const {
  auto at = entryFor(functionBlocks_, function);
  return at != functionBlocks_.end() && at->first == function ? &at->second : nullptr;
}

// Marking a function again moves its entry to the current block. A new one goes in at the position
// found, which keeps the list sorted for the binary search.
void CfgGraph::Builder::markFunctionEntry(symbol_table::Symbol* function) {
  auto at = entryFor(functionBlocks_, function);
  if (at != functionBlocks_.end() && at->first == function) {
    at->second = current_;
  } else {
    functionBlocks_.insert(at, {function, current_});
  }
  blocks_[current_].functionEntry = true;
}

std::uint64_t CfgGraph::Builder::newFunctionBlock(symbol_table::Symbol* function) {
  newCurrentBlock();
  markFunctionEntry(function);
  return current_;
}

// Neither links the two blocks nor changes the current one; the caller decides how control gets
// from the old block to the new.
std::pair<std::uint64_t, std::uint64_t> CfgGraph::Builder::splitBlock() {
  const std::uint64_t next = newBlock();
  graph_.moveSuccessors(current_, next);
  return {next, current_};
}

void CfgGraph::Builder::addUseAction(symbol_table::Symbol* symbol, parser::Node* node) {
  append({CfgGraph::Use, symbol, node, 0});
}

void CfgGraph::Builder::addMarkerAction() { append({CfgGraph::Marker, nullptr, nullptr, 0}); }

// finish() asks for declarations after the whole graph is made, so one in a later block also keeps
// the uses met before it.
void CfgGraph::Builder::addDeclareAction(symbol_table::Symbol* symbol) {
  if (symbol == nullptr) declaredNull_ = true;
  declared_.insert(symbol);
  append({CfgGraph::Declare, symbol, nullptr, 0});
}

void CfgGraph::Builder::addAssignAction(symbol_table::Symbol* symbol, parser::Node* node) {
  append({CfgGraph::Assign, symbol, node, 0});
}

void CfgGraph::Builder::addFunctionEndAction(symbol_table::Symbol* function) {
  functionEnds_.push_back(function);
  append({CfgGraph::FunctionEnd, function, nullptr, 0});
}

// Whether a scope is silent is settled here and travels in its id, so switching scope actions
// before the pop cannot leave a begin without its end. The third scope, opened silently, gets
// 0x80000002. It still goes on scopes_, where lookups and pops find it.
std::uint32_t CfgGraph::Builder::pushScope(std::uint32_t kind) {
  std::uint32_t id = nextScopeId_++;
  if (emitScopeActions_) {
    append({CfgGraph::ScopeBegin, nullptr, nullptr, id});
  } else {
    id |= kSilentScope;
  }
  scopes_.push_back({kind, id});
  return id;
}

std::uint32_t CfgGraph::Builder::pushLabelScope(const parser::Node* label, std::uint64_t breakTarget) {
  const std::uint32_t id = pushScope(LabeledScope);
  labels_[label] = {breakTarget, id};
  return id;
}

std::uint32_t CfgGraph::Builder::pushLoopScope(std::uint64_t breakTarget, std::uint64_t continueTarget) {
  continueTargets_.push_back(continueTarget);
  breakTargets_.push_back(breakTarget);
  return pushScope(LoopScope);
}

// Pushes no continue target: inside a loop, continueTarget() still gives the loop's while
// breakTarget() gives the switch's.
std::uint32_t CfgGraph::Builder::pushSwitchScope(std::uint64_t breakTarget) {
  breakTargets_.push_back(breakTarget);
  return pushScope(SwitchScope);
}

void CfgGraph::Builder::appendScopeEnd(std::uint64_t block, std::uint32_t id) {
  if ((id & kSilentScope) == 0) blocks_[block].actions.push_back({CfgGraph::ScopeEnd, nullptr, nullptr, id});
}

// Closes the top scope whatever id is passed, so pops must mirror pushes and a scope must be open.
// The kind tells which target stacks the push had grown.
void CfgGraph::Builder::popScope(std::uint32_t) {
  const ScopeEntry entry = scopes_.back();
  scopes_.pop_back();
  appendScopeEnd(current_, entry.id);
  if (entry.kind == LoopScope) {
    continueTargets_.pop_back();
    breakTargets_.pop_back();
  } else if (entry.kind == SwitchScope) {
    breakTargets_.pop_back();
  }
}

// Writes the ends, innermost first and including `id`, but leaves the scopes open for code that
// follows. With 0, 1 and 2 open, closing to 1 appends the ends of 2 and 1. The id is compared
// whole, silent bit included; one that is not open ends every scope.
void CfgGraph::Builder::closeScopesTo(std::uint32_t id) {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    appendScopeEnd(current_, it->id);
    if (it->id == id) break;
  }
}

void CfgGraph::Builder::closeAllScopes() {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) appendScopeEnd(current_, it->id);
}

// For the nearest loop or switch, pass (1 << 2) | (1 << 3) = 12. The id returned may carry the
// silent bit.
std::uint32_t CfgGraph::Builder::innermostScope(std::uint32_t kinds) const {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    if ((kinds & (1u << it->kind)) != 0) return it->id;
  }
  return 0;
}

const CfgGraph::Builder::LabelEntry& CfgGraph::Builder::findLabel(const parser::Node* label) const {
  auto it = labels_.find(label);
  if (it == labels_.end()) common::throwInternalError(diag::UnknownJumpLabel);
  return it->second;
}

std::uint64_t CfgGraph::Builder::labelTarget(const parser::Node* label) const { return findLabel(label).breakTarget; }

std::uint32_t CfgGraph::Builder::labelScope(const parser::Node* label) const { return findLabel(label).scopeId; }

void CfgGraph::Builder::splitAfter(std::uint64_t block, std::size_t kept, std::size_t at) {
  // Must come before the reference below is taken, since a new block can reallocate blocks_.
  const std::uint64_t next = newBlock();
  auto& actions = blocks_[block].actions;
  // The action at `at` lands in neither block. The tail is copied before the resize, which would
  // cut it off.
  blocks_[next].actions.assign(actions.begin() + static_cast<std::ptrdiff_t>(at) + 1, actions.end());
  actions.resize(kept);
  // Moved before the edge is added; otherwise that edge would move along and the new block would
  // succeed itself.
  graph_.moveSuccessors(block, next);
  graph_.addEdge(block, next);
}

// Turns uses of functions into calls or edges into their bodies, and drops the uses and
// assignments of symbols this graph does not track. Blocks made by splitting are appended
// and so processed in turn.
void CfgGraph::Builder::finish() {
  // Kept actions are packed to the front in place; kept does not pass i, so no unread action is
  // overwritten. The size is read afresh each round to reach blocks that splitting adds.
  for (std::uint64_t b = 0; b < blocks_.size(); ++b) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < blocks_[b].actions.size(); ++i) {
      CfgGraph::Action action = blocks_[b].actions[i];
      // A Use needs a symbol, as it is dereferenced here; an Assign may carry null.
      if (action.kind == CfgGraph::Use && isFunctionSymbol(*action.symbol)) {
        const std::uint64_t* entry = findFunctionBlock(action.symbol);
        const bool hasBody = entry != nullptr;
        const std::uint32_t use = chooser_->classifyFunctionUse(*action.symbol);
        // Summary calls and inlining need a body in this graph. Without one, as with Drop, the use
        // vanishes.
        if (use == IActionChooser::CallWithSummary && hasBody) {
          blocks_[b].actions[kept++] = {CfgGraph::Call, nullptr, nullptr, *entry};
        } else if (use == IActionChooser::CallUnknown) {
          blocks_[b].actions[kept++] = {CfgGraph::Call, nullptr, nullptr, CfgGraph::kUnknownTarget};
        } else if ((use == IActionChooser::InlineBody && hasBody) || use == IActionChooser::InlineOverrides) {
          std::vector<std::uint64_t> targets;
          if (hasBody) targets.push_back(*entry);
          if (use == IActionChooser::InlineOverrides) {
            for (symbol_table::Symbol* target : chooser_->overrideTargets(*action.symbol)) {
              if (const std::uint64_t* found = findFunctionBlock(target)) targets.push_back(*found);
            }
          }
          // With Declare v, Use f, Use v in block 0 and f's body inlined from block 1, block 0
          // keeps Declare v, a new block 2 takes Use v, and the edges are 0->2 and 0->1. The edge
          // past the body stays even when no target was found.
          splitAfter(b, kept, i);
          for (std::uint64_t target : targets) graph_.addEdge(b, target);
          kept = blocks_[b].actions.size();
          break;
        }
        continue;
      }
      if ((action.kind == CfgGraph::Use || action.kind == CfgGraph::Assign) && !isDeclared(action.symbol)) {
        continue;
      }
      blocks_[b].actions[kept++] = action;
    }
    blocks_[b].actions.resize(kept);
  }
}

// Resolving comes first, because release() clears the function entries and declarations it relies
// on. Ask declaresVariables() and functionEnds() before this call for the same reason.
CfgGraph CfgGraph::Builder::build() {
  finish();
  return release();
}

// Skips finish(), so the chooser is not consulted.
void CfgGraph::Builder::discard() { recycle(release()); }

CfgGraph CfgGraph::Builder::release() {
  CfgGraph result;
  // The graph type declares no move: its parts are handed over by swapping, not copied. The
  // builder never asks about cycles, so the graph holds nothing else. The builder goes on with
  // the lists of a recycled graph when there is one (empty, their room kept).
  result.blocks.swap(blocks_);
  result.graph.successors.swap(graph_.successors);
  result.graph.alive.swap(graph_.alive);
  std::swap(result.graph.liveCount, graph_.liveCount);
  // Resets what the swaps left. It must precede taking the spare lists, or their room would be
  // lost.
  graph_ = DirectedGraphBase();
  blocks_.swap(spareLists_.blocks);
  graph_.successors.swap(spareLists_.successors);
  graph_.alive.swap(spareLists_.alive);
  functionBlocks_.clear();
  functionEnds_.clear();
  declared_.clearKeepingSlots();
  declaredNull_ = false;
  labels_.clear();
  scopes_.clear();
  // Left as a new builder is, so that one builder (and its maps' room) serves many bodies.
  continueTargets_.clear();
  breakTargets_.clear();
  nextScopeId_ = 0;
  emitScopeActions_ = true;
  current_ = 0;
  // Last, since it opens block 0 in the lists just taken over.
  start();
  return result;
}

}  // namespace kelv::frontend
