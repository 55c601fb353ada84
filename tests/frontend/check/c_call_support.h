#pragma once
// Shared by the call-rule tests: the nodes of one kind in a tree.
#include <vector>

#include "parser/ast/visitor.h"

namespace kelv::frontend::testing {

template <typename T>
std::vector<T*> nodesOf(parser::Node& root) {
  struct Finder : parser::VisitorVisitChildrenByDefault {
    using VisitorVisitChildrenByDefault::visit;
    void visit(T& node) override {
      found.push_back(&node);
      visitChildren(node);
    }
    std::vector<T*> found;
  } finder;
  root.accept(finder);
  return finder.found;
}

}  // namespace kelv::frontend::testing
