#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct InterfaceDeclaration;
struct Node;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class IRttiGeneratorHelper;

// A later pass that only looks for nodes may ride on the inserter's walk, in the programs it
// `rides` in: `after` is called for each node once its children are done and the inserter is
// done with it, `within` for a subtree the inserter made or rebuilt after passing its nodes
// (descriptor arguments, an instance test with its operands), innermost first.
struct ReductionRider {
  std::function<void(parser::Node&)> after;
  std::function<void(parser::Node&)> within;
  std::function<bool(const parser::Program&)> rides;
};

// Puts the run-time type information of generics into the programs: hidden descriptor
// parameters, descriptor arguments at calls and `new`, instance tests and to-string calls on
// constrained generic values.
class IRttiInserter {
 public:
  virtual ~IRttiInserter() = default;
  virtual void run(Programs& programs, const ReductionRider* rider = nullptr) = 0;
  // The interface declarations the run met, in tree order (the run adds and removes none).
  virtual const std::vector<parser::InterfaceDeclaration*>& interfaces() const = 0;
};

std::unique_ptr<IRttiInserter> createRttiInserter(StdlibSymbols& stdlib, IRttiGeneratorHelper& rtti);

}  // namespace kelv::frontend
