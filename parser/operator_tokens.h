#pragma once
#include <cstdint>
#include <string>

#include "parser/token.h"

namespace kelv::parser {

// The operator an infix token spells: a binary operator (BinaryExpression::Op) or a logical one
// (LogicalExpression::Op).
struct InfixOperator {
  enum Kind : std::uint8_t { None = 0, Binary, Logical };
  Kind kind = None;
  std::uint32_t op = 0;

  // The operator's level in Kelvar text, from the precedence table; 0 for no operator.
  int level() const;
};

// `in` is no operator where the context refuses it (the head of a for-in loop).
InfixOperator infixOperatorOf(const Token& token, bool allowIn);

// The operator of a "++" or "--" token (UpdateExpression::Op).
std::uint32_t updateOperatorOf(const std::string& text);

}  // namespace kelv::parser
