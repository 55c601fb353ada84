// Primary expressions and the chain of member access, calls, generic instantiations and new.
#include "parser/ast/keywords.h"
#include "parser/literal_nodes.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/parser.h"

namespace kelv::parser {

namespace {

// What a chain ends with; a generic instantiation may only follow a plain name.
enum class ChainState { Name, Member, Computed, New, Generic, Other };

// Null, boolean and undefined literals are left out: parsePrimaryExpression gives them a later
// branch of their own, and parsePropertyKey turns such a token into an identifier key.
bool isLiteralToken(const Token& t) {
  return t.type == TokenType::StringLiteral || t.type == TokenType::NumericLiteral || t.type == TokenType::CharLiteral;
}

}  // namespace

// The chain is built by wrapping: each link takes the expression so far as the object or callee of
// a new node, so a.b(c)[d] ends as a computed member whose object is the call on a.b. The links
// share one marker, taken at the first token of the chain. With newCallee set, "(" ends the chain,
// because those arguments belong to the surrounding new.
Owned<Expression> Parser::parseLeftHandSideExpression(bool newCallee) {
  Marker marker = startNodeHere();
  // The loop does not recurse, yet the tree gets one level deeper per link: a.b.c.d links three
  // times.
  ChainDepth chain(*this);
  Owned<Expression> expr;
  ChainState state;
  if (atKeyword("new")) {
    expr = parseNewExpression();
    state = ChainState::New;
  } else {
    expr = parsePrimaryExpression();
    // A literal, this or a parenthesised start gives Other, so a "<" after it is left unread for
    // the caller.
    state = expr->kind == NodeKind::Identifier ? ChainState::Name : ChainState::Other;
  }

  while (true) {
    // The token that may carry the chain on, read once: most chains end at the first one.
    const Token& next = scanner->peekToken(0);
    if (next.type != TokenType::Punctuator) return expr;
    if (!newCallee && next.isPunctuator("(")) {
      chain.link();
      OwnedList<Expression> arguments = parseArguments();
      expr = finishAt(marker, creator.createCallExpression(std::move(expr), std::move(arguments)));
      state = ChainState::Other;
    } else if (next.isPunctuator("[")) {
      chain.link();
      expectPunctuator("[");
      Owned<Expression> property = parseExpression();
      expectPunctuator("]");
      expr = finishAt(marker,
                      creator.createMemberExpression(MemberExpression::Computed, std::move(expr), std::move(property)));
      state = ChainState::Computed;
    } else if (next.isPunctuator(".") || next.isPunctuator("?.")) {
      // Decided before the operator is consumed, since both the expected text and the kind of node
      // depend on it afterwards.
      const bool optional = next.isPunctuator("?.");
      chain.link();
      expectPunctuator(optional ? TokenText("?.") : TokenText("."));
      Owned<Expression> property = parseMemberName();
      expr = finishAt(marker,
                      creator.createMemberExpression(optional ? MemberExpression::OptionalDot : MemberExpression::Dot,
                                                     std::move(expr), std::move(property)));
      state = ChainState::Member;
    } else if ((state == ChainState::Name || state == ChainState::Member) && next.isPunctuator("<") &&
               isGenericArgumentListAhead(newCallee)) {
      // The state is Generic after this link, so in f<A><B> the second "<" is not taken as another
      // argument list, while a call behind it still is.
      chain.link();
      std::vector<std::uint32_t> variances;
      OwnedList<Type> arguments;
      parseGenericArguments(variances, arguments);
      expr = finishAt(marker,
                      creator.createGenericInstantiation(std::move(expr), std::move(arguments), std::move(variances)));
      state = ChainState::Generic;
    } else {
      return expr;
    }
  }
}

// The callee may itself be a new expression: in new new A(1)(2) the inner call takes (1), and the
// outer one finds (2) still unread.
Owned<Expression> Parser::parseNewExpression() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  expectKeyword("new");
  Owned<Expression> callee = parseLeftHandSideExpression(true);
  OwnedList<Expression> arguments;
  // Arguments are optional, and new A ends with the same empty list as new A().
  if (atPunctuator("(")) arguments = parseArguments();
  return ensureNodeLocation(marker, creator.createNewExpression(std::move(callee), std::move(arguments)));
}

OwnedList<Expression> Parser::parseArguments() {
  expectPunctuator("(");
  OwnedList<Expression> arguments;
  if (!atPunctuator(")")) {
    while (true) {
      arguments.push_back(parseAssignmentExpression());
      // Running out of input also leaves the loop, so the closing expectation deals with the
      // missing ")" and not the one for a comma.
      if (atPunctuator(")") || !scanner->hasRemaining()) break;
      expectPunctuator(",");
    }
  }
  expectPunctuator(")");
  return arguments;
}

Owned<Expression> Parser::literalFromToken(const Token& token) { return createLiteralFromToken(creator, token); }

Owned<Expression> Parser::parsePrimaryExpression() {
  // The handle is kept because the token is still read after advance() has moved the scanner on.
  const TokenPtr t = peek();
  if (t->type == TokenType::Identifier) {
    if (isFunctionExpressionAhead()) return parseFunctionExpression();
    return parseIdentifierExpression(true);
  }
  if (isLiteralToken(*t)) {
    Marker marker = startNodeHere();
    advance();
    return ensureNodeLocation(marker, literalFromToken(*t));
  }
  if (t->type == TokenType::Keyword) {
    if (textIs(t->value, "this") || textIs(t->value, "super")) {
      Marker marker = startNodeHere();
      advance();
      if (textIs(t->value, "this")) return ensureNodeLocation(marker, creator.createThisExpression());
      return ensureNodeLocation(marker, creator.createSuperExpression());
    }
    if (isModifierAt(0)) return parseExpressionModifiers();

    // A keyword that begins a type followed by a parameter list (or a name and one) starts a
    // function expression with a declared return type.
    bool typeRecognized = false;
    bool functionStart = false;
    {
      std::uint64_t end = 0;
      // This scan looks ahead without consuming. It reports through result how far it got, so end
      // serves below as the offset of the token behind the type.
      LookaheadResult result(end);
      int code = scanReturnType(result, "function", 0);
      if (code == 0) {
        LookaheadResult named(end);
        // With no return type found, a type name gets a second try, but just the result 2 counts;
        // other results are folded into 0 and named is not adopted.
        code = scanTypeName(named, 0, nullptr) == 2 ? 2 : 0;
        if (code == 2) result.adopt(named);
      }
      if (code != 0) {
        typeRecognized = true;
        // Offset end fits an unnamed function and end + 1 a named one. For a return type of one
        // token end is 1, so the "(" is looked for at token 1 and, behind a name, at token 2.
        functionStart = atPunctuator("(", end) || atPunctuator("(", end + 1);
      }
    }
    // This order matters: a function start wins over the two refusals below, and these win over a
    // merely recognised type, so import and external get their own messages.
    if (functionStart) return parseFunctionExpression();
    if (textIs(t->value, "import")) {
      refuseAt(*t, formatMessage(messages::kTopLevelOnly, "import"));
    }
    if (textIs(t->value, "external")) {
      refuseAt(*t, formatMessage(messages::kTopLevelOrModuleOnly, "external"));
    }
    // No "(" was found near the type, so parseFunctionExpression meets the offending token: for a
    // type followed by + 1, parseIdentifier throws at the "+".
    if (typeRecognized) return parseFunctionExpression();
  }

  if (t->type == TokenType::NullLiteral || t->type == TokenType::BooleanLiteral ||
      t->type == TokenType::UndefinedLiteral) {
    Marker marker = startNodeHere();
    advance();
    return ensureNodeLocation(marker, literalFromToken(*t));
  }
  if (t->isPunctuator("[")) return parseArrayLiteral();
  if (t->isPunctuator("{")) return parseObjectLiteral();
  if (t->isPunctuator("(")) return parseGroupExpression();
  // Where an operand is expected a slash cannot mean division, so the scanner reads a regular
  // expression from here. "/=" is the same case for a pattern such as /=x/. The token must still
  // be unread at this point, hence no advance().
  if (t->isPunctuator("/") || t->isPunctuator("/=")) {
    Marker marker = startNodeHere();
    auto regExp = scanner->scanRegExp();
    return ensureNodeLocation(marker, createRegExpLiteralFromToken(creator, *regExp));
  }
  // Consuming the token first lets a caller that catches the error resume behind it.
  advance();
  throwUnexpected(*t);
}

// Moves past the current token before throwing, while the error still points at token. The
// reference must outlive advance(), which callers ensure by holding a TokenPtr.
void Parser::refuseAt(const Token& token, const std::string& message) {
  advance();
  throw scanner->makeErrorAtToken(token, message);
}

Owned<Expression> Parser::parseIdentifierExpression(bool isReference) {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (!token->isNameWord()) throwUnexpected(*token);
  return ensureNodeLocation(marker, creator.createIdentifier(internName(token->value), isReference));
}

Owned<Expression> Parser::parseMemberName() { return parseIdentifierExpression(false); }

Owned<Expression> Parser::parseArrayLiteral() {
  Marker marker = startNodeHere();
  expectPunctuator("[");
  OwnedList<Expression> elements;
  while (!atPunctuator("]")) {
    if (atEnd()) break;  // the closing expectation reports the end of input
    if (atPunctuator(",")) {
      advance();
      // A comma met where an element should start is a hole, stored as null: [a,,b] gives a, null,
      // b. The comma after an element is consumed below, so [a,] has one element.
      elements.push_back(nullptr);
      continue;
    }
    elements.push_back(parseAssignmentExpression());
    if (!atPunctuator("]")) expectPunctuator(",");
  }
  expectPunctuator("]");
  return ensureNodeLocation(marker, creator.createArrayExpression(std::move(elements)));
}

// A trailing comma is accepted, so {a: 1,} has one property. The loop needs no test for the end of
// input, because parseObjectProperty throws there.
Owned<Expression> Parser::parseObjectLiteral() {
  Marker marker = startNodeHere();
  expectPunctuator("{");
  OwnedList<Property> properties;
  while (!atPunctuator("}")) {
    properties.push_back(parseObjectProperty());
    if (!atPunctuator("}")) expectPunctuator(",");
  }
  expectPunctuator("}");
  return ensureNodeLocation(marker, creator.createObjectExpression(std::move(properties)));
}

Owned<Property> Parser::parseObjectProperty() {
  const TokenPtr t = peek();
  // parsePropertyKey would turn a punctuator into an identifier, so it has to be refused before
  // the key is read.
  if (t->type == TokenType::EndOfInput || t->type == TokenType::Punctuator) throwUnexpected(*t);
  Marker marker = startNodeHere();
  Owned<Expression> key = parsePropertyKey();
  expectPunctuator(":");
  Owned<Expression> value = parseAssignmentExpression();
  return ensureNodeLocation(marker, creator.createProperty("init", std::move(key), std::move(value)));
}

Owned<Expression> Parser::parsePropertyKey() {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (isLiteralToken(*token)) return ensureNodeLocation(marker, literalFromToken(*token));
  return ensureNodeLocation(marker, creator.createIdentifier(internName(token->value), false));
}

// Does no lookahead of its own: the caller has already decided that a function starts here. The
// name stays null when "(" directly follows the return type.
Owned<Expression> Parser::parseFunctionExpression() {
  Marker marker = startNodeHere();
  Owned<Type> returnType = parseType(TypeContext::ReturnType);
  Owned<Identifier> name;
  if (!atPunctuator("(")) name = parseIdentifier(false);
  OwnedList<Parameter> params = parseFormalParameters();
  Owned<BlockStatement> body = parseFunctionBody();
  return ensureNodeLocation(marker, creator.createFunctionExpression(std::move(returnType), std::move(name),
                                                                     std::move(params), std::move(body)));
}

Owned<Expression> Parser::parseGroupExpression() {
  Marker marker = startNodeHere();
  Owned<Expression> inner = parseParenthesizedExpression();
  return ensureNodeLocation(marker, creator.createGroupExpression(std::move(inner)));
}

// Returns the inner expression without a node for the parentheses; parseGroupExpression adds that
// wrapper for its own callers.
Owned<Expression> Parser::parseParenthesizedExpression() {
  Marker marker = startNodeHere();
  expectPunctuator("(");
  Owned<Expression> inner = parseExpression();
  expectPunctuator(")");
  return ensureNodeLocation(marker, std::move(inner));
}

}  // namespace kelv::parser
