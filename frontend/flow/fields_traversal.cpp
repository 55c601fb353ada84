/*
 * Runs a definite-assignment analysis over a control flow graph and turns its result into
 * diagnostics. Each block starts from the merged end states of its predecessors, then its actions
 * update that state in order while reads, reassignments and exits are gathered into one summary.
 * Calls recurse into a new traversal of the callee's blocks, and the shared summaries map keeps
 * each callee from being traversed again.
 */
#include "frontend/flow/fields_traversal.h"

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::flow {

namespace {

using SymbolSet = std::unordered_set<symbol_table::Symbol*>;

// While a block is being handled these sets describe the current point in it; once processed is
// set they hold its end state, which successors read.
struct BlockState {
  SymbolSet assigned;       // on every path
  SymbolSet maybeAssigned;  // on some path
  bool processed = false;
};

// Keeps in the first set only what the second also has; erase returns the next iterator, so
// removal does not break the loop.
void intersect(SymbolSet& into, const SymbolSet& other) {
  for (auto it = into.begin(); it != into.end();) {
    it = other.count(*it) ? std::next(it) : into.erase(it);
  }
}

}  // namespace

// The graph, the field list and the summaries are held by reference and must outlive the
// traversal.
FieldsTraversal::FieldsTraversal(const CfgGraph& graph, const std::vector<symbol_table::Symbol*>& fields,
                                 FinalTest isFinal, FieldsSummaries& summaries)
    : graph_(graph), fields_(fields), isFinal_(std::move(isFinal)), summaries_(summaries) {}

FieldsSummary FieldsTraversal::run(std::uint64_t start) {
  FieldsSummary result;
  bool exitSeen = false;
  const auto sorted = buildCfg(graph_, start);
  std::vector<BlockState> states(graph_.blocks.size());
  // Treats every field not assigned on all paths to this point as read, for code that may look at
  // the whole object.
  auto readUnassigned = [&](const BlockState& state) {
    for (symbol_table::Symbol* field : fields_) {
      if (!state.assigned.count(field)) result.readBeforeAssigned.insert(field);
    }
  };
  for (std::uint64_t block : sorted.order) {
    BlockState& state = states[block];
    bool first = true;
    // A predecessor not processed yet closes a cycle through a call: it adds nothing.
    for (std::uint64_t predecessor : sorted.predecessors(block)) {
      const BlockState& other = states[predecessor];
      if (!other.processed) continue;
      // The first processed predecessor is copied, since intersecting with the initially empty set
      // would lose everything. With predecessors {a, b} and {a}, assigned becomes {a} and
      // maybeAssigned {a, b}, so assigning a final b next is recorded as a reassignment.
      if (first) {
        state.assigned = other.assigned;
        state.maybeAssigned = other.maybeAssigned;
        first = false;
        continue;
      }
      intersect(state.assigned, other.assigned);
      state.maybeAssigned.insert(other.assigned.begin(), other.assigned.end());
      state.maybeAssigned.insert(other.maybeAssigned.begin(), other.maybeAssigned.end());
    }
    for (const CfgGraph::Action& action : graph_.blocks[block].actions) {
      switch (action.kind) {
        case CfgGraph::Use:
          if (!state.assigned.count(action.symbol)) result.readBeforeAssigned.insert(action.symbol);
          break;
        case CfgGraph::Marker:
          readUnassigned(state);
          break;
        case CfgGraph::Call: {
          if (action.value == CfgGraph::kUnknownTarget) {
            readUnassigned(state);
            break;
          }
          auto found = summaries_.find(action.value);
          if (found == summaries_.end()) {
            // A call that reaches itself again sees nothing assigned and nothing read.
            summaries_.emplace(action.value, FieldsSummary{});
            // The callee starts with nothing assigned, so its summary does not depend on this
            // caller and can be reused at other call sites.
            FieldsSummary callee = FieldsTraversal(graph_, fields_, isFinal_, summaries_).run(action.value);
            // The nested run may have added summaries and rehashed the map, which invalidates
            // iterators, so the entry is looked up again.
            found = summaries_.find(action.value);
            found->second = std::move(callee);
          }
          const FieldsSummary& callee = found->second;
          // A field the callee reads early matters only if the caller had not assigned it before
          // the call.
          for (symbol_table::Symbol* field : callee.readBeforeAssigned) {
            if (!state.assigned.count(field)) result.readBeforeAssigned.insert(field);
          }
          state.assigned.insert(callee.exitAssigned.begin(), callee.exitAssigned.end());
          state.maybeAssigned.insert(callee.exitAssigned.begin(), callee.exitAssigned.end());
          break;
        }
        case CfgGraph::Assign:
          // This test must come before the inserts below, or the first assignment of a final field
          // would count as a second one. An empty isFinal_ turns the check off.
          if (isFinal_ && isFinal_(*action.symbol) &&
              (state.assigned.count(action.symbol) || state.maybeAssigned.count(action.symbol))) {
            result.reassignedFinals.emplace_back(action.symbol, action.node);
          }
          state.assigned.insert(action.symbol);
          state.maybeAssigned.insert(action.symbol);
          break;
        case CfgGraph::ScopeEnd:
          if (!exitSeen) {
            result.exitAssigned = state.assigned;
            exitSeen = true;
          } else {
            intersect(result.exitAssigned, state.assigned);
          }
          break;
        default:
          break;
      }
    }
    state.processed = true;
  }
  // With no exit there is no point where a field could be missing, so only early reads can still
  // be reported.
  if (!exitSeen) result.exitAssigned.insert(fields_.begin(), fields_.end());
  return result;
}

void reportUninitializedFields(common::ErrorReporter& diagnostics,
                               const std::vector<parser::VariableDeclarator*>& fields, const FieldsSummary& summary) {
  for (parser::VariableDeclarator* field : fields) {
    symbol_table::Symbol* symbol = field->symbol.get();
    if (!symbol) continue;
    // The two conditions share one report, so a field that is both read early and left unassigned
    // is named once.
    if (summary.readBeforeAssigned.count(symbol) || !summary.exitAssigned.count(symbol)) {
      diagnostics.report(diag::FieldNotInitialized, {parser::nodeLocation(*field)}, arg::fqn(symbol->name));
    }
  }
}

}  // namespace kelv::frontend::flow
