#pragma once
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct InterfaceDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class IRttiGeneratorHelper;

// Puts the run-time type information of generics into the programs: hidden descriptor
// parameters, descriptor arguments at calls and `new`, instance tests and to-string calls on
// constrained generic values.
class IRttiInserter {
 public:
  virtual ~IRttiInserter() = default;
  virtual void run(Programs& programs) = 0;
  // The interface declarations the run met, in tree order (the run adds and removes none).
  virtual const std::vector<parser::InterfaceDeclaration*>& interfaces() const = 0;
};

std::unique_ptr<IRttiInserter> createRttiInserter(StdlibSymbols& stdlib, IRttiGeneratorHelper& rtti);

}  // namespace kelv::frontend
