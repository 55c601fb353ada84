#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct Node;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class TransformationHelper;

// Removes conversions repeated on their own result ((x | 0) | 0, !!!x, ...) and folds
// concatenations of string literals.
//
// The search for the nodes it may reduce can ride on an earlier walk: `note` is called for
// each node once its children are done, and `noteWithin` for a subtree the walk made after
// passing it, innermost first; `reduceNoted` then reduces the noted nodes, in that order, and
// walks the programs left out of the ride (where declarations were added since). Reducing
// waits until then, so each reduction sees the trees as the reducer's own walk would.
class IExpressionReducer {
 public:
  virtual void reduce(Programs& programs) = 0;
  virtual void note(parser::Node& node) = 0;
  virtual void noteWithin(parser::Node& root) = 0;
  virtual void reduceNoted(Programs& programs, const std::vector<const parser::Program*>& leftOut) = 0;
  virtual ~IExpressionReducer() = default;
};

std::unique_ptr<IExpressionReducer> createExpressionReducer(StdlibSymbols& stdlib, TransformationHelper& helper);

}  // namespace kelv::frontend
