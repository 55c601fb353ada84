#pragma once
#include <memory>

#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

// What `new C(x)` of a pure set constructor holds: the argument's slot and the field it is
// stored in. Empty unless reading that field gives back x itself: the constructor's conversion
// of a primitive parameter (x + '', x | 0, ...) is the identity only on a value of the
// parameter's own type, so any other argument keeps its wrapper.
struct PureSetValue {
  std::unique_ptr<parser::Expression>* argument = nullptr;
  std::shared_ptr<symbol_table::Symbol> field;
  explicit operator bool() const { return argument != nullptr; }
};

PureSetValue pureSetValue(parser::NewExpression& construction);

}  // namespace kelv::frontend
