#pragma once
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/directed_graph.h"
#include "common/pointer_set.h"

namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

// Basic blocks of one or more function bodies, each holding what happens in it in order,
// and one edge per possible transfer of control.
struct CfgGraph {
  enum ActionKind : std::uint32_t {
    Use = 0,          // symbol read at node
    Marker = 1,       // every field still unassigned is read here
    Declare = 2,      // symbol declared
    Assign = 3,       // symbol assigned at node (null for an initializer)
    Call = 4,         // value: entry block of the callee, or kUnknownTarget
    ScopeBegin = 5,   // value: scope id
    ScopeEnd = 6,     // value: scope id
    FunctionEnd = 7,  // symbol: the function whose body falls through here
  };
  static constexpr std::uint64_t kUnknownTarget = ~std::uint64_t{0};

  struct Action {
    std::uint32_t kind = Use;
    symbol_table::Symbol* symbol = nullptr;
    parser::Node* node = nullptr;
    std::uint64_t value = 0;
  };

  struct Block {
    std::uint64_t id = 0;
    std::vector<Action> actions;
    bool functionEntry = false;
  };

  // Reverse post-order from a start block, and the predecessors met on the way: those of block
  // b, in the order they were met, are predecessorList[predecessorStart[b]] up to
  // predecessorList[predecessorStart[b + 1]] (one list for all blocks, not one per block).
  struct TopoSortResult {
    struct Blocks {
      const std::uint64_t* first;
      const std::uint64_t* last;
      const std::uint64_t* begin() const { return first; }
      const std::uint64_t* end() const { return last; }
    };
    Blocks predecessors(std::uint64_t block) const {
      const std::uint64_t* list = predecessorList.data();
      return {list + predecessorStart[block], list + predecessorStart[block + 1]};
    }

    std::vector<std::uint64_t> order;
    std::vector<std::uint64_t> predecessorStart;
    std::vector<std::uint64_t> predecessorList;
  };
  // The working storage of buildCfg, for callers that sort many graphs one after the other.
  struct TopoSortScratch {
    std::vector<unsigned char> marks;
    std::vector<std::uint64_t> postOrder;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> met;
    std::vector<std::pair<std::uint64_t, bool>> stack;
    std::vector<std::uint64_t> next;
  };

  class Builder;

  std::vector<Block> blocks;
  DirectedGraphBase graph;
};

CfgGraph::TopoSortResult buildCfg(const CfgGraph& graph, std::uint64_t start);
// The same into storage kept by the caller (no allocation once it has grown).
void buildCfg(const CfgGraph& graph, std::uint64_t start, CfgGraph::TopoSortResult& result,
              CfgGraph::TopoSortScratch& scratch);

class CfgGraph::Builder {
 public:
  // What a validator makes of the uses of functions.
  class IActionChooser {
   public:
    enum FunctionUse : std::uint32_t {
      Drop = 0,
      CallWithSummary = 1,
      CallUnknown = 2,
      InlineBody = 3,
      InlineOverrides = 4,
    };
    virtual ~IActionChooser() = default;
    virtual std::uint32_t classifyFunctionUse(symbol_table::Symbol& function) = 0;
    virtual std::vector<symbol_table::Symbol*> overrideTargets(symbol_table::Symbol& function) = 0;
  };

  enum ScopeKind : std::uint32_t {
    BlockScope = 0,
    LabeledScope = 1,
    LoopScope = 2,
    SwitchScope = 3,
    FunctionScope = 4
  };
  // A scope opened while scope actions are off never emits them.
  static constexpr std::uint32_t kSilentScope = 0x80000000u;

  explicit Builder(IActionChooser* chooser);

  std::uint64_t newBlock();
  std::uint64_t newCurrentBlock();
  void markFunctionEntry(symbol_table::Symbol* function);
  std::uint64_t newFunctionBlock(symbol_table::Symbol* function);
  // Gives a new block every successor of the current one; returns {new, current}.
  std::pair<std::uint64_t, std::uint64_t> splitBlock();
  void addEdge(std::uint64_t from, std::uint64_t to) { graph_.addEdge(from, to); }
  std::uint64_t current() const { return current_; }
  void setCurrent(std::uint64_t block) { current_ = block; }

  void addUseAction(symbol_table::Symbol* symbol, parser::Node* node);
  void addMarkerAction();
  void addDeclareAction(symbol_table::Symbol* symbol);
  void addAssignAction(symbol_table::Symbol* symbol, parser::Node* node);
  void addFunctionEndAction(symbol_table::Symbol* function);

  std::uint32_t pushScope(std::uint32_t kind);
  std::uint32_t pushBlockScope() { return pushScope(BlockScope); }
  std::uint32_t pushLabelScope(const parser::Node* label, std::uint64_t breakTarget);
  std::uint32_t pushLoopScope(std::uint64_t breakTarget, std::uint64_t continueTarget);
  std::uint32_t pushSwitchScope(std::uint64_t breakTarget);
  std::uint32_t pushFunctionScope() { return pushScope(FunctionScope); }
  void popScope(std::uint32_t id);
  void closeScopesTo(std::uint32_t id);
  void closeAllScopes();
  // Kinds as a bit set (1 << kind); 0 when no such scope is open.
  std::uint32_t innermostScope(std::uint32_t kinds) const;
  bool hasBreakTarget() const { return !breakTargets_.empty(); }
  bool hasContinueTarget() const { return !continueTargets_.empty(); }
  std::uint64_t breakTarget() const { return breakTargets_.back(); }
  std::uint64_t continueTarget() const { return continueTargets_.back(); }
  // Internal error 8 for a label that no enclosing labelled statement pushed.
  std::uint64_t labelTarget(const parser::Node* label) const;
  std::uint32_t labelScope(const parser::Node* label) const;
  void setScopeActions(bool on) { emitScopeActions_ = on; }

  // The graph made so far; the builder starts afresh.
  CfgGraph build();
  // Drops the graph made so far unbuilt, its storage kept for the next; the builder starts afresh.
  void discard();
  // Of the graph made so far: whether it declares a variable, and the functions whose ends it holds.
  bool declaresVariables() const { return !declared_.empty() || declaredNull_; }
  const std::vector<symbol_table::Symbol*>& functionEnds() const { return functionEnds_; }
  // Takes back a graph its user is done with: the blocks made next reuse its blocks' room for
  // actions instead of allocating their own (a body's check builds and drops one graph).
  void recycle(CfgGraph&& graph);

 private:
  struct ScopeEntry {
    std::uint32_t kind;
    std::uint32_t id;
  };
  struct LabelEntry {
    std::uint64_t breakTarget;
    std::uint32_t scopeId;
  };

  void append(CfgGraph::Action action) {
    std::vector<CfgGraph::Action>& actions = blocks_[current_].actions;
    if (actions.capacity() == 0) actions.reserve(kActionsReserved);
    actions.push_back(action);
  }
  // Room for the first actions of a block at once (see kBlocksReserved).
  static constexpr std::size_t kActionsReserved = 8;
  void appendScopeEnd(std::uint64_t block, std::uint32_t id);
  void start();
  void finish();
  CfgGraph release();
  // The actions after `at` move to a new block that takes over the block's successors; the
  // block keeps its first `kept` actions and gets an edge to the new one.
  void splitAfter(std::uint64_t block, std::size_t kept, std::size_t at);
  const LabelEntry& findLabel(const parser::Node* label) const;
  bool isDeclared(const symbol_table::Symbol* symbol) const {
    return symbol ? declared_.contains(symbol) : declaredNull_;
  }

  IActionChooser* chooser_;
  std::vector<ScopeEntry> scopes_;
  std::vector<std::uint64_t> continueTargets_;
  std::vector<std::uint64_t> breakTargets_;
  std::uint32_t nextScopeId_ = 0;
  bool emitScopeActions_ = true;
  // Entry block by function, sorted by address for lookup only (never walked in order): a
  // body has one function or a few, and the list keeps its room from body to body.
  std::vector<std::pair<const symbol_table::Symbol*, std::uint64_t>> functionBlocks_;
  const std::uint64_t* findFunctionBlock(const symbol_table::Symbol* function) const;
  // The symbols declared in the graph: a flat set keeps its room from body to body (it takes no
  // null key, which the flag stands for).
  common::PointerSet<symbol_table::Symbol> declared_;
  bool declaredNull_ = false;
  std::vector<symbol_table::Symbol*> functionEnds_;
  std::unordered_map<const parser::Node*, LabelEntry> labels_;
  std::vector<CfgGraph::Block> blocks_;
  std::vector<CfgGraph::Block> spareBlocks_;  // recycled, their actions cleared when reused
  // The emptied lists of the last recycled graph, taken up by the next build.
  struct SpareLists {
    std::vector<CfgGraph::Block> blocks;
    std::vector<DirectedGraphBase::NodeSet> successors;
    std::vector<bool> alive;
  };
  SpareLists spareLists_;
  DirectedGraphBase graph_;
  std::uint64_t current_ = 0;
};

}  // namespace kelv::frontend
