#include "frontend/flow/local_variables_validator.h"

#include <cstdint>

#include "common/internal_error.h"
#include "common/pointer_map.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/flow/cfg_from_ast.h"
#include "frontend/flow/flow_facts.h"
#include "frontend/link/file_types.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using symbol_table::Symbol;

namespace {

using VariableNumberMap = common::PointerMap<Symbol, std::size_t>;

class LocalVarsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  void handle(parser::Node&) override {}
};

struct ScopeMark {
  std::uint32_t id;
  std::size_t start;
  std::size_t count;
};

// The variables surely assigned on entry to a block, one bit per variable of the body (numbered
// by VariableNumbers): a block's state is copied from its first predecessor and intersected
// with the others, which on words costs no hashing and no node per variable.
struct BlockState {
  std::vector<Symbol*> declared;
  std::vector<ScopeMark> marks;
  std::vector<std::uint64_t> assigned;
  bool processed = false;
};

// Numbers the variables the body's actions name, in the order they are first met. Lookups only.
class VariableNumbers {
 public:
  explicit VariableNumbers(const CfgGraph& graph, VariableNumberMap& numbers) : numbers_(numbers) {
    numbers_.clearKeepingSlots();
    for (const CfgGraph::Block& block : graph.blocks) {
      for (const CfgGraph::Action& action : block.actions) {
        if (action.kind == CfgGraph::Use || action.kind == CfgGraph::Declare || action.kind == CfgGraph::Assign) {
          add(action.symbol);
        }
      }
    }
  }
  std::size_t words() const { return (count_ + 63) / 64; }
  std::size_t of(Symbol* symbol) const {
    const std::size_t* number = symbol ? numbers_.find(symbol) : (nullNumbered_ ? &nullNumber_ : nullptr);
    if (number == nullptr) common::throwInternalError(diag::UnnumberedVariable);
    return *number;
  }

 private:
  // The flat map takes no null key: a missing symbol, should an action carry one, has a number of its own.
  void add(Symbol* symbol) {
    if (symbol == nullptr) {
      if (!nullNumbered_) nullNumber_ = count_++, nullNumbered_ = true;
      return;
    }
    const std::size_t before = numbers_.size();
    numbers_.emplace(symbol, count_);
    if (numbers_.size() != before) ++count_;
  }

  VariableNumberMap& numbers_;
  std::size_t count_ = 0;
  std::size_t nullNumber_ = 0;
  bool nullNumbered_ = false;
};

void dropInnermostMark(BlockState& state) {
  const std::size_t count = std::min(state.marks.back().count, state.declared.size());
  state.declared.resize(state.declared.size() - count);
  state.marks.pop_back();
}

void intersect(std::vector<std::uint64_t>& into, const std::vector<std::uint64_t>& other) {
  for (std::size_t i = 0; i < into.size(); ++i) into[i] &= other[i];
}

// A function entry joins call sites of different depths: only the scopes they share stay.
void mergeAtFunctionEntry(BlockState& state, const BlockState& other) {
  std::size_t common = 0;
  while (common < state.marks.size() && common < other.marks.size() &&
         state.marks[common].id == other.marks[common].id) {
    ++common;
  }
  while (state.marks.size() > common) dropInnermostMark(state);
}

void mergeAtJoin(BlockState& state, const BlockState& other) {
  while (state.marks.size() > other.marks.size()) dropInnermostMark(state);
  if (state.marks.empty() || other.marks.empty()) return;
  const std::size_t mine = state.marks.back().count;
  const std::size_t theirs = other.marks.back().count;
  if (theirs <= mine) return;
  const std::size_t extra = std::min(theirs - mine, other.declared.size());
  state.declared.insert(state.declared.end(), other.declared.end() - static_cast<std::ptrdiff_t>(extra),
                        other.declared.end());
  state.marks.back().count += extra;
}

}  // namespace

// The storage one body's check fills, kept from body to body: the states' vectors keep their
// room, so that copying a state into its successor allocates nothing after the first bodies.
struct LocalVariablesValidator::BodyScratch {
  VariableNumberMap numbers;
  std::vector<BlockState> states;
  CfgGraph::TopoSortResult sorted;
  CfgGraph::TopoSortScratch sorting;
};

namespace {

class BodyCheck {
 public:
  BodyCheck(const CfgGraph& graph, common::ErrorReporter& diagnostics, LocalVariablesValidator::BodyScratch& scratch)
      : graph_(graph),
        diagnostics_(diagnostics),
        variables_(graph, scratch.numbers),
        states_(scratch.states),
        scratch_(scratch) {}

  void run() {
    if (graph_.blocks.empty()) return;
    buildCfg(graph_, graph_.graph.firstNode(), scratch_.sorted, scratch_.sorting);
    const CfgGraph::TopoSortResult& sorted = scratch_.sorted;
    // Without a variable no state tells anything: what is reported is the function ends the walk reaches, in its
    // order.
    if (variables_.words() == 0) {
      for (std::uint64_t block : sorted.order) reportFunctionEnds(block);
      return;
    }
    const std::size_t count = graph_.blocks.size();
    if (states_.size() < count) states_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      BlockState& state = states_[i];
      state.declared.clear();
      state.marks.clear();
      state.assigned.clear();
      state.processed = false;
    }
    for (std::uint64_t block : sorted.order) {
      join(block, sorted.predecessors(block));
      // Entered from nowhere processed: nothing is assigned yet.
      if (states_[block].assigned.empty()) states_[block].assigned.assign(variables_.words(), 0);
      apply(block);
      states_[block].processed = true;
    }
  }

 private:
  // A predecessor not processed yet (only a call edge closing a cycle) adds nothing: its
  // state can only hold more than the one it was entered with.
  void join(std::uint64_t block, CfgGraph::TopoSortResult::Blocks predecessors) {
    BlockState& state = states_[block];
    bool first = true;
    for (std::uint64_t predecessor : predecessors) {
      const BlockState& other = states_[predecessor];
      if (!other.processed) continue;
      if (first) {
        state.declared = other.declared;
        state.marks = other.marks;
        state.assigned = other.assigned;
        first = false;
        continue;
      }
      if (graph_.blocks[block].functionEntry) {
        mergeAtFunctionEntry(state, other);
      } else {
        mergeAtJoin(state, other);
      }
      intersect(state.assigned, other.assigned);
    }
  }

  void apply(std::uint64_t block) {
    BlockState& state = states_[block];
    for (const CfgGraph::Action& action : graph_.blocks[block].actions) {
      switch (action.kind) {
        case CfgGraph::Use:
          if (!isAssigned(state, action.symbol)) reportVariable(*action.symbol);
          break;
        case CfgGraph::Declare:
          state.declared.push_back(action.symbol);
          if (!state.marks.empty()) ++state.marks.back().count;
          break;
        case CfgGraph::Assign: {
          const std::size_t number = variables_.of(action.symbol);
          state.assigned[number / 64] |= std::uint64_t{1} << (number % 64);
          break;
        }
        case CfgGraph::ScopeBegin:
          state.marks.push_back({static_cast<std::uint32_t>(action.value), state.declared.size(), 0});
          break;
        case CfgGraph::ScopeEnd:
          if (state.marks.empty()) break;
          for (std::size_t i = state.marks.back().start; i < state.declared.size(); ++i) {
            if (!isAssigned(state, state.declared[i])) reportVariable(*state.declared[i]);
          }
          dropInnermostMark(state);
          break;
        case CfgGraph::FunctionEnd:
          reportFallThrough(*action.symbol);
          break;
        default:
          break;
      }
    }
  }

  void reportFunctionEnds(std::uint64_t block) {
    for (const CfgGraph::Action& action : graph_.blocks[block].actions) {
      if (action.kind == CfgGraph::FunctionEnd) reportFallThrough(*action.symbol);
    }
  }

  bool isAssigned(const BlockState& state, Symbol* variable) const {
    const std::size_t number = variables_.of(variable);
    return (state.assigned[number / 64] >> (number % 64)) & 1u;
  }

  void reportVariable(const Symbol& variable) {
    const parser::Node* declaration = declarationOf(variable);
    diagnostics_.report(diag::VariableNotInitialized,
                        {declaration ? parser::nodeLocation(*declaration) : parser::emptyLocation()},
                        arg::fqn(variable.name));
  }

  void reportFallThrough(const Symbol& function) {
    const parser::Node* declaration = declarationOf(function);
    if (!declaration || !flow::mustReturnValue(*declaration)) return;
    diagnostics_.report(diag::NotAllPathsReturn, {parser::nodeLocation(*declaration)}, arg::fqn(function.name));
  }

  const CfgGraph& graph_;
  common::ErrorReporter& diagnostics_;
  VariableNumbers variables_;
  std::vector<BlockState>& states_;
  LocalVariablesValidator::BodyScratch& scratch_;
};

// Without a declared variable a graph keeps no use or assignment once built (it drops those of variables it
// does not declare), so only a function end whose function must return a value can be reported: a graph with
// neither is not built nor walked.
bool mayReport(const CfgGraph::Builder& graph) {
  if (graph.declaresVariables()) return true;
  for (const Symbol* function : graph.functionEnds()) {
    if (function == nullptr) return true;
    const parser::Node* declaration = declarationOf(*function);
    if (declaration && flow::mustReturnValue(*declaration)) return true;
  }
  return false;
}

}  // namespace

// Any use of a function whose body is in the graph enters that body from the point of use.
class LocalVariablesValidator::ActionChooser : public CfgGraphFromAstGen::IActionChooser {
 public:
  explicit ActionChooser(const ModifiersResolver& modifiers) : modifiers_(modifiers) {}

  std::uint32_t classifyFunctionUse(Symbol& symbol) override {
    return flow::has(flow::symbolModifiers(modifiers_, symbol), flow::Virtual) ? InlineOverrides : InlineBody;
  }
  std::vector<Symbol*> overrideTargets(Symbol& symbol) override {
    const parser::Node* declaration = declarationOf(symbol);
    return declaration ? global_annotation::getOverrideLinks(*declaration) : std::vector<Symbol*>{};
  }
  std::uint32_t classifyMemberUse(parser::MemberExpression&) override { return ObjectOnly; }
  bool isTrackedMember(parser::MemberExpression&) override { return false; }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen&,
                                                                                CfgGraph::Builder&) override {
    return std::make_unique<LocalVarsExtraNodeHandler>();
  }
  void onUse(Symbol&) override {}

 private:
  const ModifiersResolver& modifiers_;
};

LocalVariablesValidator::LocalVariablesValidator(const StdlibSymbols* stdlib, common::ErrorReporter& diagnostics,
                                                 const IFileTypes& fileTypes, IEnumValues& enumValues,
                                                 const ModifiersResolver& modifiers)
    : stdlib_(stdlib),
      diagnostics_(diagnostics),
      fileTypes_(fileTypes),
      enumValues_(enumValues),
      chooser_(std::make_unique<ActionChooser>(modifiers)),
      scratch_(std::make_unique<BodyScratch>()),
      generator_(std::make_unique<CfgGraphFromAstGen>(stdlib_, enumValues_, *chooser_,
                                                      CfgGraphFromAstGen::ThrowClosesScopes)) {}

LocalVariablesValidator::~LocalVariablesValidator() = default;

void LocalVariablesValidator::validate(parser::Program& program) {
  if (fileTypes_.isMainFile(program)) {
    validateBody(program.body, nullptr);
  } else {
    program.accept(*this);
  }
}

void LocalVariablesValidator::validateBody(std::vector<std::unique_ptr<parser::Statement>>& statements,
                                           Symbol* function) {
  generator_->generate(statements, function, nullptr);
  if (!mayReport(generator_->graphSoFar())) {
    generator_->discardGraph();
    return;
  }
  CfgGraph graph = generator_->takeGraph();
  BodyCheck(graph, diagnostics_, *scratch_).run();
  generator_->recycleGraph(std::move(graph));
}

void LocalVariablesValidator::visit(parser::FunctionDeclaration& node) {
  if (!node.body || annotation::isNative(node) || annotation::isInternal(node)) return;
  validateBody(node.body->body, node.symbol.get());
}

void LocalVariablesValidator::visit(parser::FunctionExpression& node) {
  if (node.body) validateBody(node.body->body, node.symbol.get());
}

void LocalVariablesValidator::visit(parser::ConstructorDeclaration& node) {
  if (node.body) validateBody(node.body->body, node.symbol.get());
}

void LocalVariablesValidator::visit(parser::ClassDeclaration& node) { visitChildStatements(node.body); }

void LocalVariablesValidator::visit(parser::ModuleDeclaration& node) { visitChildStatements(node.body); }

void LocalVariablesValidator::visit(parser::InterfaceDeclaration&) {}

}  // namespace kelv::frontend
