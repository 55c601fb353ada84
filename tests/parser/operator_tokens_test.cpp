/*
 * Checks how the parser classifies operator tokens, using tokens built by hand so that no scanner
 * is involved. Binary operators are compared with the whole text table, while logical operators,
 * near misses and update operators are listed one by one. The second argument of infixOperatorOf
 * says whether `in` may count as an operator, and a level of 0 marks a token that is none.
 */
#include "parser/operator_tokens.h"

#include <gtest/gtest.h>

#include "parser/ast/keywords.h"
#include "parser/ast/nodes_expressions.h"

namespace kelv::parser {
namespace {

// Fields other than type and value keep their defaults, so the answers must follow from these two.
Token tokenOf(TokenType type, const std::string& text) {
  Token token;
  token.type = type;
  token.value = text;
  return token;
}

// The parser reads infix operators off the token without the text table: both must agree.
TEST(OperatorTokens, EveryBinaryTextGivesItsCode) {
  for (const auto& [text, code] : binaryOperatorCodes) {
    // The two operators spelled as words need the keyword type: the same text in an identifier
    // token is no operator, as the next test shows with "in".
    const TokenType type = text == "in" || text == "instanceof" ? TokenType::Keyword : TokenType::Punctuator;
    const InfixOperator infix = infixOperatorOf(tokenOf(type, text), true);
    EXPECT_EQ(infix.kind, InfixOperator::Binary) << text;
    EXPECT_EQ(infix.op, code) << text;
    EXPECT_GT(infix.level(), 0) << text;
  }
}

TEST(OperatorTokens, LogicalRefusedAndNonOperatorTokens) {
  const InfixOperator andOp = infixOperatorOf(tokenOf(TokenType::Punctuator, "&&"), true);
  EXPECT_EQ(andOp.kind, InfixOperator::Logical);
  EXPECT_EQ(andOp.op, LogicalExpression::And);
  const InfixOperator orOp = infixOperatorOf(tokenOf(TokenType::Punctuator, "||"), true);
  EXPECT_EQ(orOp.kind, InfixOperator::Logical);
  EXPECT_EQ(orOp.op, LogicalExpression::Or);
  // The lower level binds more loosely, so a || b && c groups as a || (b && c).
  EXPECT_LT(orOp.level(), andOp.level());

  // `in` is refused where the context says so; `instanceof` is not.
  EXPECT_EQ(infixOperatorOf(tokenOf(TokenType::Keyword, "in"), false).kind, InfixOperator::None);
  EXPECT_EQ(infixOperatorOf(tokenOf(TokenType::Keyword, "instanceof"), false).kind, InfixOperator::Binary);

  struct Case {
    TokenType type;
    const char* text;
  };
  // Near misses: operator text in a token of the wrong type, an operator with "=" added, and a
  // keyword one letter short. Matching a prefix or the text alone would accept some of them.
  for (const Case& c :
       {Case{TokenType::Identifier, "in"}, Case{TokenType::StringLiteral, "+"}, Case{TokenType::Punctuator, "="},
        Case{TokenType::Punctuator, "!"}, Case{TokenType::Punctuator, "+="}, Case{TokenType::Punctuator, "?"},
        Case{TokenType::Punctuator, ">>>="}, Case{TokenType::Keyword, "instanceo"},
        Case{TokenType::Keyword, "typeof"}}) {
    const InfixOperator infix = infixOperatorOf(tokenOf(c.type, c.text), true);
    EXPECT_EQ(infix.kind, InfixOperator::None) << c.text;
    EXPECT_EQ(infix.level(), 0) << c.text;
  }
}

TEST(OperatorTokens, UpdateOperators) {
  EXPECT_EQ(updateOperatorOf("++"), UpdateExpression::Increment);
  EXPECT_EQ(updateOperatorOf("--"), UpdateExpression::Decrement);
}

}  // namespace
}  // namespace kelv::parser
