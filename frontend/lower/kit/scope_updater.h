#pragma once
#include <memory>

namespace kelv::parser {
struct Node;
}
namespace kelv::symbol_table {
class Scope;
}

namespace kelv::frontend {

// Re-stamps a moved fragment with the scope of its new place: expressions, leaves, type
// nodes and variable declarations take the scope; statements, other declarations and nested
// function bodies keep theirs.
class IScopeUpdater {
 public:
  virtual ~IScopeUpdater() = default;
  virtual void update(parser::Node& node, std::shared_ptr<symbol_table::Scope> scope) = 0;
};

std::unique_ptr<IScopeUpdater> createScopeUpdater();

}  // namespace kelv::frontend
