#pragma once
// What the call and constructor-call rules of the checker share.
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// Error 5041 at the call, followed by the declaration of every candidate in the given order.
KelvType reportAmbiguousCandidates(common::ErrorReporter& reporter, parser::Node& call,
                                   const std::vector<std::shared_ptr<symbol_table::Symbol>>& candidates);

}  // namespace kelv::frontend
