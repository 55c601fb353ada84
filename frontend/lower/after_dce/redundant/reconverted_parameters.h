#pragma once
#include <memory>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::frontend {

// A parameter converted on entry (`p = p | 0` among the body's statements) and written nowhere
// else holds its converted value in every later statement: a conversion of it there that is the
// same as the entry one gives the value itself, so the read stands alone. Every conversion of
// a primitive parameter is idempotent (`| 0`, `>>> 0`, `& 65535`, `<< 24 >> 24`, unary `+`,
// `!!`); a function that names `arguments` may write its parameters through it and is left.
void dropRepeatedConversions(const std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                             parser::BlockStatement& body);

}  // namespace kelv::frontend
