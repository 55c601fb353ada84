#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct BlockStatement;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;

// Replaces every provisional type (a type list) by a final one, the type the position expects when the list holds
// it, else the list's first member. A function's body is settled as soon as it is typed, while its nodes are in
// cache: nothing outside a body reads the types inside it afterwards. What is left (declarations, signatures,
// initialisers outside bodies) is settled once the whole tree is typed.
class IExpectedTypeSettler {
 public:
  virtual ~IExpectedTypeSettler() = default;
  // The body of a function or constructor, once typed; the final walk then passes it by. Only the statements
  // at the given places are settled, each on its own: the others hold nothing provisional (no type list, nested
  // external dictionary or none type was stored while they were typed, no type node or parameter in them is
  // left without a type), so settling them would change nothing.
  virtual void settleBody(parser::BlockStatement& body, const std::vector<std::size_t>& statements) = 0;
  // Everything outside the bodies settled already.
  virtual void settleRest(Programs& programs) = 0;
};

// The block that is a function's or constructor's own body.
bool isDeclarationBody(const parser::BlockStatement& node);

std::unique_ptr<IExpectedTypeSettler> createExpectedTypeSettler(StdlibSymbols& stdlib,
                                                                PrimitiveWrapperMapper& wrappers);

}  // namespace kelv::frontend
