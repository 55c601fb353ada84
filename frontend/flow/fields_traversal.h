#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/flow/cfg_graph.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct VariableDeclarator;
}

namespace kelv::frontend::flow {

// What one body does to the fields, as seen by its callers.
struct FieldsSummary {
  std::unordered_set<symbol_table::Symbol*> exitAssigned;        // at every exit
  std::unordered_set<symbol_table::Symbol*> readBeforeAssigned;  // read where it may be unassigned
  std::vector<std::pair<symbol_table::Symbol*, parser::Node*>> reassignedFinals;
};

// The summaries of one graph by entry block, shared by the traversals of its callees.
using FieldsSummaries = std::unordered_map<std::uint64_t, FieldsSummary>;

// One forward pass from a start block over the bodies of a graph; calls are resolved
// through the callee's summary, computed on first use. A body with no reachable exit
// (it always throws) counts every field as assigned at its exit.
class FieldsTraversal {
 public:
  using FinalTest = std::function<bool(const symbol_table::Symbol&)>;

  FieldsTraversal(const CfgGraph& graph, const std::vector<symbol_table::Symbol*>& fields, FinalTest isFinal,
                  FieldsSummaries& summaries);
  FieldsSummary run(std::uint64_t start);

 private:
  const CfgGraph& graph_;
  const std::vector<symbol_table::Symbol*>& fields_;
  FinalTest isFinal_;
  FieldsSummaries& summaries_;
};

// 6001 for every field, in declaration order, that is read before it is assigned or is
// not assigned at every exit.
void reportUninitializedFields(common::ErrorReporter& diagnostics,
                               const std::vector<parser::VariableDeclarator*>& fields, const FieldsSummary& summary);

}  // namespace kelv::frontend::flow
