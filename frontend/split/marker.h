#pragma once
#include "common/pointer_set.h"
#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend {

class ModifiersResolver;
class StdlibSymbols;
class TransformUtils;
class TransformationHelper;
class IClosureGenerator;

// The programs, modules, classes, functions and constructors that hold a split mark: the
// splitter has nothing to do anywhere else, so it leaves the rest unvisited.
class SplitMarks {
 public:
  // Records every such node on the way from the marked expression up to its program.
  void addHoldersOf(const parser::Node& marked);
  bool holds(const parser::Node& node) const { return holders_.contains(&node); }

 private:
  common::PointerSet<parser::Node> holders_;
};

// Puts the split mark on the outermost expression of every statement part that holds a spot
// whose lowering evaluates an operand twice or needs statements before it. Changes no shape.
SplitMarks runMarker(Programs& programs, ModifiersResolver& modifiers, StdlibSymbols& stdlib, TransformUtils& utils,
               TransformationHelper& helper, IClosureGenerator& closures);

}  // namespace kelv::frontend
