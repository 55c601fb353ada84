/*
 * Maps the tokens that can stand between two operands to operator codes, and those codes to
 * binding levels. infixOperatorOf answers with a kind and an op; level() needs both, since the
 * kind picks which precedence function the op is looked up with. A token that is no infix operator
 * gives kind None, and so level 0.
 */
#include "parser/operator_tokens.h"

#include "parser/ast/precedence.h"

namespace kelv::parser {
namespace {

InfixOperator binary(std::uint32_t op) { return {InfixOperator::Binary, op}; }
InfixOperator logical(std::uint32_t op) { return {InfixOperator::Logical, op}; }

}  // namespace

int InfixOperator::level() const {
  switch (kind) {
    case None:
      return 0;
    case Binary:
      return binaryPrecedence(op).source;
    case Logical:
      return logicalPrecedence(op).source;
  }
  return 0;
}

// Asked after every operand: the text is told apart by its length and first bytes.
InfixOperator infixOperatorOf(const Token& token, bool allowIn) {
  using B = BinaryExpression;
  // Without the type test, a string literal whose value is in or + would be taken for an operator.
  if (token.type != TokenType::Punctuator && token.type != TokenType::Keyword) return {};
  const std::string& v = token.value;
  switch (v.size()) {
    case 1:
      switch (v[0]) {
        case '|':
          return binary(B::BitOr);
        case '^':
          return binary(B::BitXor);
        case '&':
          return binary(B::BitAnd);
        case '<':
          return binary(B::Less);
        case '>':
          return binary(B::Greater);
        case '+':
          return binary(B::Add);
        case '-':
          return binary(B::Sub);
        case '*':
          return binary(B::Mul);
        case '/':
          return binary(B::Div);
        case '%':
          return binary(B::Mod);
        default:
          return {};
      }
    case 2:
      if (textIs(v, "||")) return logical(LogicalExpression::Or);
      if (textIs(v, "&&")) return logical(LogicalExpression::And);
      if (textIs(v, "in")) return allowIn ? binary(B::In) : InfixOperator{};
      if (textIs(v, "==")) return binary(B::Equal);
      if (textIs(v, "!=")) return binary(B::NotEqual);
      if (textIs(v, "<=")) return binary(B::LessEqual);
      if (textIs(v, ">=")) return binary(B::GreaterEqual);
      if (textIs(v, "??")) return binary(B::NullCoalescing);
      if (textIs(v, "<<")) return binary(B::LeftShift);
      if (textIs(v, ">>")) return binary(B::RightShift);
      return {};
    case 3:
      if (textIs(v, "===")) return binary(B::StrictEqual);
      if (textIs(v, "!==")) return binary(B::StrictNotEqual);
      if (textIs(v, ">>>")) return binary(B::UnsignedRightShift);
      return {};
    default:
      // Reached by the empty text and by four or more characters, so >>>= ends here as no
      // operator.
      return textIs(v, "instanceof") ? binary(B::Instanceof) : InfixOperator{};
  }
}

// Any text but ++ gives Decrement, so the caller must already know that the token is one of the
// two.
std::uint32_t updateOperatorOf(const std::string& text) {
  return textIs(text, "++") ? UpdateExpression::Increment : UpdateExpression::Decrement;
}

}  // namespace kelv::parser
