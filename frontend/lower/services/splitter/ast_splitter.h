#pragma once
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct Statement;
}

namespace kelv::frontend {

class ModifiersResolver;
class MarkedDeclarations;
class TransformationHelper;

// Moves the operands of marked expressions into temporaries declared before their statement,
// keeping the order of evaluation.
class IAstSplitter {
 public:
  virtual ~IAstSplitter() = default;
  // Splits only the expressions that carry the split mark.
  virtual void split(Programs& programs) = 0;
  // The same, given where the marker put its marks: what holds none is not walked.
  virtual void split(Programs& programs, const MarkedDeclarations& marks) = 0;
  // Splits every operand of the statement, which stands directly in a statement list.
  virtual void split(parser::Statement& statement) = 0;
  // The same for each statement of the list, in order.
  virtual void split(const std::vector<parser::Statement*>& statements) = 0;
  // Where any split so far wrapped a value in a function of its own (a field or external
  // initializer, an argument of this(...) or super(...)): those declarations now hold a
  // nested function that was not there before.
  virtual const MarkedDeclarations& wrappedInFunctions() const = 0;
};

std::unique_ptr<IAstSplitter> createAstSplitter(TransformationHelper& helper, ModifiersResolver& modifiers);

}  // namespace kelv::frontend
