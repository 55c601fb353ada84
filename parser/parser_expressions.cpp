// Comma, assignment, conditional, binary, unary and postfix expressions.
#include <array>

#include "parser/ast/keywords.h"
#include "parser/ast/operators.h"
#include "parser/messages.h"
#include "parser/operator_tokens.h"
#include "parser/parser.h"

namespace kelv::parser {

// Tests the node's kind alone, so calls, literals and the results of other operators are refused
// as targets.
bool Parser::isAssignable(const Expression& expression) {
  return expression.kind == NodeKind::Identifier || expression.kind == NodeKind::MemberExpression;
}

Owned<Expression> Parser::parseExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> first = parseAssignmentExpression();
  // A lone expression is returned unwrapped. With commas the elements form one flat list: `a, b,
  // c` gives a single sequence of three.
  if (!atPunctuator(",")) return first;
  OwnedList<Expression> elements;
  elements.push_back(std::move(first));
  while (atPunctuator(",")) {
    advance();
    elements.push_back(parseAssignmentExpression());
  }
  return ensureNodeLocation(marker, creator.createSequenceExpression(std::move(elements)));
}

Owned<Expression> Parser::parseAssignmentExpression() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  Owned<Expression> left = parseConditionalExpression();
  const Token& op = scanner->peekToken(0);
  // Every assignment operator ends in '=': most tokens here are ruled out before the look-up.
  if (op.type != TokenType::Punctuator || op.value.back() != '=' || !isAssignmentOperator(op.value)) return left;
  // The target can be judged only now, because the left side was parsed as an ordinary expression
  // before the operator was seen.
  if (!isAssignable(*left)) throwHere(messages::kInvalidLHSInAssignment);
  const std::uint32_t code = assignmentOperatorFromText(op.value);
  advance();
  // Recursing on the right side makes assignment group to the right: `a = b = c` is read as a = (b
  // = c).
  Owned<Expression> right = parseAssignmentExpression();
  return ensureNodeLocation(marker, creator.createAssignmentExpression(code, std::move(left), std::move(right)));
}

Owned<Expression> Parser::parseConditionalExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> test = parseBinaryExpression();
  if (!atPunctuator("?")) return test;
  advance();
  Owned<Expression> consequent;
  {
    // The middle part is enclosed by "?" and ":", so `in` is allowed there even where the caller
    // forbids it. The guard ends before the colon, and the alternate is read under the caller's
    // setting again.
    BoolGuard in = context.setAllowIn(true);
    consequent = parseAssignmentExpression();
  }
  expectPunctuator(":");
  // Another conditional may follow the colon, so `a ? b : c ? d : e` nests to the right.
  Owned<Expression> alternate = parseAssignmentExpression();
  return ensureNodeLocation(
      marker, creator.createConditionalExpression(std::move(test), std::move(consequent), std::move(alternate)));
}

Owned<Expression> Parser::parseBinaryExpression() {
  Marker marker = startNodeHere();
  // Saved before the guard changes it: the operators of this chain obey the caller's setting,
  // while the operands are parsed with `in` allowed.
  const bool previousAllowIn = context.allowIn;
  BoolGuard in = context.setAllowIn(true);
  ChainDepth chain(*this);  // each operator is one level: a + b + c nests to the left

  Owned<Expression> left = parseUnaryExpression();
  InfixOperator infix = infixOperatorOf(scanner->peekToken(0), previousAllowIn);
  int level = infix.level();
  // Level 0 means that no infix operator follows. Returning here spares a single operand the stack
  // arrays below.
  if (level == 0) return left;

  // The operators on the stack have strictly rising precedence levels (1 to 12), so the stack
  // never holds more than 12 of them: fixed arrays do.
  constexpr std::size_t kMaxDepth = 16;
  std::array<Owned<Expression>, kMaxDepth + 1> operands;
  std::array<InfixOperator, kMaxDepth> operators;
  std::array<int, kMaxDepth> levels{};
  std::size_t depth = 0;  // operators on the stack; operands hold one more
  operands[0] = std::move(left);
  chain.link();
  advance();
  operators[0] = infix;
  levels[0] = level;
  operands[1] = parseUnaryExpression();
  depth = 1;

  // Joins the top two operands with the top operator and leaves the result in the lower slot. The
  // depth drops last because the indexes above it depend on the old value.
  const auto reduce = [&] {
    Owned<Expression> right = std::move(operands[depth]);
    Owned<Expression> lhs = std::move(operands[depth - 1]);
    const InfixOperator& reduced = operators[depth - 1];
    if (reduced.kind == InfixOperator::Logical) {
      operands[depth - 1] = creator.createLogicalExpression(reduced.op, std::move(lhs), std::move(right));
    } else {
      operands[depth - 1] = creator.createBinaryExpression(reduced.op, std::move(lhs), std::move(right));
    }
    --depth;
  };

  // An operator first reduces those on the stack whose level is equal or higher. In `a + b * c -
  // d`, `*` binds tighter than `+` and is just pushed; `-` then reduces b * c and a + (b * c), and
  // ends up as (a + (b * c)) - d. Reducing on equal levels is what groups to the left.
  while (true) {
    infix = infixOperatorOf(scanner->peekToken(0), previousAllowIn);
    level = infix.level();
    if (level == 0) break;
    while (depth > 0 && level <= levels[depth - 1]) reduce();
    chain.link();
    advance();
    operators[depth] = infix;
    levels[depth] = level;
    operands[depth + 1] = parseUnaryExpression();
    ++depth;
  }
  while (depth > 0) reduce();
  return ensureNodeLocation(marker, std::move(operands[0]));
}

Owned<Expression> Parser::parseUnaryExpression() {
  DepthGuard nested = enterNested();
  const Token& t = scanner->peekToken(0);
  // Prefix operators and casts begin with a punctuator or a keyword, so other tokens skip the
  // tests below.
  if (t.type != TokenType::Punctuator && t.type != TokenType::Keyword) return parsePostfixExpression();

  // The operator is read off the token before it is consumed: the token is not kept.
  const std::string& v = t.value;
  if (t.type == TokenType::Punctuator && (textIs(v, "++") || textIs(v, "--"))) {
    const std::uint32_t update = updateOperatorOf(v);
    Marker marker = startNodeHere();
    advance();
    Owned<Expression> operand = parseUnaryExpression();
    // The operand is read in full before it is judged: in `++a++` it is the update a++, which is
    // not assignable. The last argument of the node tells prefix (true) from postfix (false).
    if (!isAssignable(*operand)) throwHere(messages::kInvalidLHSInAssignment);
    return ensureNodeLocation(marker, creator.createUpdateExpression(update, std::move(operand), true));
  }
  const bool unaryPunctuator =
      t.type == TokenType::Punctuator && (textIs(v, "+") || textIs(v, "-") || textIs(v, "~") || textIs(v, "!"));
  const bool unaryKeyword =
      t.type == TokenType::Keyword && (textIs(v, "delete") || textIs(v, "typeof") || textIs(v, "typeid"));
  if (unaryPunctuator || unaryKeyword) {
    const std::uint32_t code = unaryOperatorFromText(v);
    Marker marker = startNodeHere();
    advance();
    // The operand is again a unary expression, so in `-a + b` the minus takes only a.
    Owned<Expression> operand = parseUnaryExpression();
    return ensureNodeLocation(marker, creator.createUnaryExpression(code, std::move(operand)));
  }

  // Code 2 is surely a cast and 0 surely not. Code 1 is open: with a sign after the parenthesis,
  // as in `(a) - b`, a choice is made; otherwise, as in `(a)(b)`, which may be a cast or a call,
  // both readings are tried.
  const Parenthesized cast = classifyParenthesized();
  if (cast.code == 2) return parseCastExpression();
  if (cast.code == 1) return cast.sign ? chooseCastOrExpression() : forkCastOrExpression();
  return parsePostfixExpression();
}

Owned<Expression> Parser::parsePostfixExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> operand = parseLeftHandSideExpression(false);
  const Token& t = scanner->peekToken(0);
  // At most one postfix operator is taken; there is no loop.
  if (t.type != TokenType::Punctuator || (!textIs(t.value, "++") && !textIs(t.value, "--"))) return operand;
  if (!isAssignable(*operand)) throwHere(messages::kInvalidLHSInAssignment);
  const std::uint32_t update = updateOperatorOf(t.value);
  advance();
  return ensureNodeLocation(marker, creator.createUpdateExpression(update, std::move(operand), false));
}

}  // namespace kelv::parser
