/*
 * Builds the literal nodes of the syntax tree from scanned tokens, choosing the node by token type
 * and copying over the token's value, raw text, suffix, pattern or flags.
 */
#include "parser/literal_nodes.h"
#include "parser/token.h"

namespace kelv::parser {

Owned<Expression> createLiteralFromToken(const NodeCreator& creator, const Token& token) {
  switch (token.type) {
    case TokenType::BooleanLiteral:
      return creator.createBooleanLiteral(textIs(token.value, "true"));
    case TokenType::NullLiteral:
      return creator.createNullLiteral();
    case TokenType::UndefinedLiteral:
      return creator.createUndefinedLiteral();
    case TokenType::NumericLiteral: {
      auto literal = creator.createNumericLiteral(token.number);
      // The creator call takes only the number, so the suffix is set on the finished node.
      literal->suffix = token.suffix;
      return literal;
    }
    case TokenType::StringLiteral:
      return creator.createStringLiteral(token.value, token.raw);
    case TokenType::CharLiteral: {
      // The 0 does not last: the value and the raw text are both taken from the token.
      auto literal = creator.createCharLiteral(0);
      literal->value = token.value;
      literal->raw = token.raw;
      return literal;
    }
    default:
      return nullptr;
  }
}

Owned<RegExpLiteral> createRegExpLiteralFromToken(const NodeCreator&, const RegExpToken& token) {
  auto literal = std::make_unique<RegExpLiteral>();
  literal->pattern = token.pattern;
  literal->flags = token.flags;
  return literal;
}

}  // namespace kelv::parser
