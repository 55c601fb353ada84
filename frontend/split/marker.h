#pragma once
#include <functional>

#include "common/pointer_set.h"
#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
struct CallExpression;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class ModifiersResolver;
class StdlibSymbols;
class TransformUtils;
class TransformationHelper;
class IClosureGenerator;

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
struct MarkerRecord {
  MarkedDeclarations split;
  MarkedDeclarations optionalOperations;
  MarkedDeclarations chosenCalls;
};

// Chooses a call, given the class the walk is in (null outside every class).
using CallChooser = std::function<bool(const parser::CallExpression&, const symbol_table::Symbol* enclosingClass)>;

// Puts the split mark on the outermost expression of every statement part that holds a spot
// whose lowering evaluates an operand twice or needs statements before it. Changes no shape.
MarkerRecord runMarker(Programs& programs, ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils,
                       TransformationHelper& helper, IClosureGenerator& closures, const CallChooser& chooseCall = {});

}  // namespace kelv::frontend
