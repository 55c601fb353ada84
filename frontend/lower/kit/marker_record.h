#pragma once
#include "common/pointer_set.h"

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

// Programs, modules, classes, functions and constructors that hold a node of some kind: a
// pass with nothing to do anywhere else leaves the rest unvisited.
class MarkedDeclarations {
 public:
  // Records every such node on the way from the node up to its program.
  void addHoldersOf(const parser::Node& node);
  bool holds(const parser::Node& node) const { return holders_.contains(&node); }

 private:
  common::PointerSet<parser::Node> holders_;
};

// What the marking walk saw: where its split marks are, and where an operation stands that
// the optional-value lowering rewrites (?. ?? ?=, writes through or into an optional value,
// array element writes). Splitting keeps each operation in the declaration it stood in.
// A later pass that rewrites only some calls may have the walk choose them: `chosenCalls` then
// records where each one stands, so that pass can skip every other declaration.
// `nestedFunctions` records where a function expression, a function declared inside another
// function or a method value stands: only there can a function read `this` of another.
struct MarkerRecord {
  MarkedDeclarations split;
  MarkedDeclarations optionalOperations;
  MarkedDeclarations chosenCalls;
  MarkedDeclarations nestedFunctions;
};

}  // namespace kelv::frontend
