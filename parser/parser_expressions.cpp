// Comma, assignment, conditional, binary, unary and postfix expressions.
#include "parser/keywords.h"
#include "parser/messages.h"
#include "parser/operators.h"
#include "parser/parser.h"

namespace kelv::parser {

bool Parser::isAssignable(const Expression& expression) {
  return expression.kind == NodeKind::Identifier || expression.kind == NodeKind::MemberExpression;
}

Owned<Expression> Parser::parseExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> first = parseAssignmentExpression();
  if (!atPunctuator(",")) return first;
  OwnedList<Expression> elements;
  elements.push_back(std::move(first));
  while (atPunctuator(",")) {
    consume();
    elements.push_back(parseAssignmentExpression());
  }
  return ensureNodeLocation(marker, creator.createSequenceExpression(std::move(elements)));
}

Owned<Expression> Parser::parseAssignmentExpression() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  Owned<Expression> left = parseConditionalExpression();
  const TokenPtr op = peek();
  if (op->type != TokenType::Punctuator || !isAssignmentOperator(op->value)) return left;
  if (!isAssignable(*left)) throwHere(messages::kInvalidLHSInAssignment);
  consume();
  Owned<Expression> right = parseAssignmentExpression();
  return ensureNodeLocation(marker, creator.createAssignmentExpression(assignmentOperatorFromText(op->value),
                                                                       std::move(left), std::move(right)));
}

Owned<Expression> Parser::parseConditionalExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> test = parseBinaryExpression();
  if (!atPunctuator("?")) return test;
  consume();
  Owned<Expression> consequent;
  {
    BoolGuard in = context.setAllowIn(true);
    consequent = parseAssignmentExpression();
  }
  expectPunctuator(":");
  Owned<Expression> alternate = parseAssignmentExpression();
  return ensureNodeLocation(marker, creator.createConditionalExpression(std::move(test), std::move(consequent),
                                                                        std::move(alternate)));
}

int Parser::binaryPrecedence(const Token& token, bool allowIn) {
  if (token.type != TokenType::Punctuator && token.type != TokenType::Keyword) return 0;
  const std::string& v = token.value;
  switch (v.size()) {
    case 1:
      switch (v[0]) {
        case '|': return 3;
        case '^': return 4;
        case '&': return 6;
        case '<': case '>': return 8;
        case '+': case '-': return 11;
        case '*': case '/': case '%': return 12;
        default: return 0;
      }
    case 2:
      if (v == "||") return 1;
      if (v == "&&") return 2;
      if (v == "in") return allowIn ? 6 : 0;
      if (v == "==" || v == "!=") return 7;
      if (v == "<=" || v == ">=") return 8;
      if (v == "??") return 9;
      if (v == "<<" || v == ">>") return 10;
      return 0;
    case 3:
      if (v == "===" || v == "!==") return 7;
      if (v == ">>>") return 10;
      return 0;
    default:
      return v == "instanceof" ? 8 : 0;
  }
}

Owned<Expression> Parser::parseBinaryExpression() {
  Marker marker = startNodeHere();
  const bool previousAllowIn = context.allowIn;
  BoolGuard in = context.setAllowIn(true);

  Owned<Expression> left = parseUnaryExpression();
  int level = binaryPrecedence(*peek(), previousAllowIn);
  if (level == 0) return left;

  OwnedList<Expression> operands;
  std::vector<TokenPtr> operators;
  std::vector<int> levels;
  operands.push_back(std::move(left));
  operators.push_back(consume());
  levels.push_back(level);
  operands.push_back(parseUnaryExpression());

  const auto reduce = [&] {
    Owned<Expression> right = std::move(operands.back());
    operands.pop_back();
    Owned<Expression> lhs = std::move(operands.back());
    operands.pop_back();
    operands.push_back(creator.createBinaryOrLogicalExpression(operators.back()->value, std::move(lhs),
                                                               std::move(right)));
    operators.pop_back();
    levels.pop_back();
  };

  while ((level = binaryPrecedence(*peek(), previousAllowIn)) > 0) {
    while (operands.size() > 1 && !levels.empty() && level <= levels.back()) reduce();
    operators.push_back(consume());
    levels.push_back(level);
    operands.push_back(parseUnaryExpression());
  }
  while (operands.size() > 1) reduce();
  return ensureNodeLocation(marker, std::move(operands.front()));
}

Owned<Expression> Parser::parseUnaryExpression() {
  DepthGuard nested = enterNested();
  const TokenPtr t = peek();
  if (t->type != TokenType::Punctuator && t->type != TokenType::Keyword) return parsePostfixExpression();

  const std::string& v = t->value;
  if (t->type == TokenType::Punctuator && (v == "++" || v == "--")) {
    Marker marker = startNodeHere();
    consume();
    Owned<Expression> operand = parseUnaryExpression();
    if (!isAssignable(*operand)) throwHere(messages::kInvalidLHSInAssignment);
    return ensureNodeLocation(marker, creator.createUpdateExpression(isNotIncrementText(v), std::move(operand), true));
  }
  const bool unaryPunctuator = t->type == TokenType::Punctuator && (v == "+" || v == "-" || v == "~" || v == "!");
  const bool unaryKeyword = t->type == TokenType::Keyword && (v == "delete" || v == "typeof" || v == "typeid");
  if (unaryPunctuator || unaryKeyword) {
    Marker marker = startNodeHere();
    consume();
    Owned<Expression> operand = parseUnaryExpression();
    return ensureNodeLocation(marker, creator.createUnaryExpression(unaryOperatorFromText(v), std::move(operand)));
  }

  const Parenthesized cast = classifyParenthesized();
  if (cast.code == 2) return parseCastExpression();
  if (cast.code == 1) return cast.sign ? chooseCastOrExpression() : forkCastOrExpression();
  return parsePostfixExpression();
}

Owned<Expression> Parser::parsePostfixExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> operand = parseLeftHandSideExpression(false);
  const TokenPtr t = peek();
  if (t->type != TokenType::Punctuator || (t->value != "++" && t->value != "--")) return operand;
  if (!isAssignable(*operand)) throwHere(messages::kInvalidLHSInAssignment);
  consume();
  return ensureNodeLocation(marker,
                            creator.createUpdateExpression(isNotIncrementText(t->value), std::move(operand), false));
}

}  // namespace kelv::parser
