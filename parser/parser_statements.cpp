// The statement dispatcher and the executable statements.
#include "parser/ast/keywords.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/parser.h"

namespace kelv::parser {

// Dispatches on the leading tokens without consuming them, so the chosen method finds its first
// token unread. The order of the tests is part of the grammar: an expression statement is what
// remains when no earlier test has claimed the input.
Owned<Statement> Parser::parseStatement() {
  // The count starts afresh with each statement, and a nested call of this method resets it too.
  expectRecoveries = 0;
  DepthGuard nested = enterNested();
  TokenPtr t = peek();
  if (t->type == TokenType::EndOfInput) throwUnexpected(*t);
  if (t->type == TokenType::Punctuator) {
    if (textIs(t->value, "(")) return parseExpressionStatement();
    if (textIs(t->value, ";")) return parseEmptyStatement();
    if (textIs(t->value, "{")) return parseBlock();
  }
  if (t->type == TokenType::DocComment) return parseDocComment();

  // A doc comment is a statement of its own just at this position. The guard lives until this
  // method returns, so the setting holds while the chosen method runs, and t is peeked again
  // because the front token may depend on it.
  FlagGuard noDocs = scanner->setKeepDocComments(false);
  t = peek();
  if (isConstructorDeclarationAhead(0)) return parseConstructorDeclaration();

  if (t->type == TokenType::Keyword) {
    const std::string& word = t->value;
    if (textIs(word, "break")) return parseBreakStatement();
    if (textIs(word, "continue")) return parseContinueStatement();
    if (textIs(word, "debugger")) return parseDebuggerStatement();
    if (textIs(word, "do")) return parseDoWhileStatement();
    if (textIs(word, "for") || textIs(word, "foreach")) return parseForStatement();
    if (textIs(word, "if")) return parseIfStatement();
    if (textIs(word, "return")) return parseReturnStatement();
    if (textIs(word, "switch")) return parseSwitchStatement();
    if (textIs(word, "throw")) return parseThrowStatement();
    if (textIs(word, "try")) return parseTryStatement();
    if (textIs(word, "while")) return parseWhileStatement();
    if (textIs(word, "with")) return parseWithStatement();
    if (textIs(word, "var")) return parseVariableStatement();
    if (textIs(word, "module")) return parseModuleDeclaration();
    if (textIs(word, "enum")) return parseEnumDeclaration();
    if (textIs(word, "interface")) return parseInterfaceDeclaration();
    if (textIs(word, "class")) return parseClassDeclaration();
    // Inside a class these two words are not taken here and go on to the modifier and type tests
    // below.
    if ((textIs(word, "import") || textIs(word, "export")) && !context.isInClass()) {
      return textIs(word, "import") ? parseImportStatement() : parseExportStatement();
    }
    // A "(" as second or third token rules this statement out: external (x and external x( go on
    // to the tests below, while external x y is taken here.
    if (textIs(word, "external") && !atPunctuator("(", 1) && !atPunctuator("(", 2)) return parseExternalStatement();
    if (t->isKeywordOf(KeywordModifier)) return parseStatementModifiers();
    // Inside an interface, a keyword that got this far is read as a function declaration without
    // any lookahead.
    if (context.isInInterface()) return parseFunctionDeclaration(2);
    if (t->isKeywordOf(KeywordTypeStart)) {
      // Functions and variables can both begin with a type, so the function test must come before
      // the fallback to a variable statement.
      if (isFunctionDeclarationAhead(0)) return parseFunctionDeclaration(0);
      // "external" with "(" only as its third token is no declaration.
      if (!(textIs(word, "external") && !atPunctuator("(", 1))) return parseVariableStatement();
    }
  }

  if (t->type == TokenType::Identifier || isVarianceWord(0)) {
    if (isFunctionDeclarationAhead(0)) return parseFunctionDeclaration(0);
    if (isVariableDeclarationAhead(0, false)) return parseVariableStatement();
  }
  // The colon has to be the second token, so a ? b : c is not mistaken for a label and ends up as
  // an expression.
  if (t->type == TokenType::Identifier && atPunctuator(":", 1)) return parseLabelledStatement();
  return parseExpressionStatement();
}

// Statement methods call this before they consume anything or push a context, so it judges the
// place the statement stands in. The name goes into the error.
void Parser::checkCanHoldStatement(const std::string& name) {
  if (!context.canHoldStatement()) throwStatementNotAllowed(name);
}

// The token is consumed before it is checked, so on an error the scanner is already past it; the
// held handle still describes it.
Owned<Identifier> Parser::parseIdentifier(bool isReference) {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (token->type != TokenType::Identifier) throwUnexpected(*token);
  return ensureNodeLocation(marker, creator.createIdentifier(internName(token->value), isReference));
}

// ---- blocks and simple statements ----------------------------------------------------------

Owned<BlockStatement> Parser::parseBlockBody() {
  checkCanHoldStatement("block");
  Marker marker = startNodeHere();
  // Pushed after checkCanHoldStatement, which must see the surrounding context and not this block.
  ContextGuard block = context.push(ContextKind::Block);
  expectPunctuator("{");
  OwnedList<Statement> statements = parseStatementList();
  expectPunctuator("}");
  return ensureNodeLocation(marker, creator.createBlockStatement(std::move(statements)));
}

// Widens the result to Statement for the dispatcher; try and catch call parseBlockBody directly
// because their nodes hold a BlockStatement.
Owned<Statement> Parser::parseBlock() { return parseBlockBody(); }

// There is no checkCanHoldStatement here, so a lone ";" is accepted where an expression or a block
// would be refused.
Owned<Statement> Parser::parseEmptyStatement() {
  Marker marker = startNodeHere();
  expectPunctuator(";");
  return ensureNodeLocation(marker, creator.createEmptyStatement());
}

Owned<Statement> Parser::parseExpressionStatement() {
  checkCanHoldStatement("expression");
  Marker marker = startNodeHere();
  Owned<Expression> expression = parseExpression();
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createExpressionStatement(std::move(expression)));
}

Owned<Statement> Parser::parseIfStatement() {
  checkCanHoldStatement("if");
  Marker marker = startNodeHere();
  expectKeyword("if");
  expectPunctuator("(");
  Owned<Expression> test = parseExpression();
  expectPunctuator(")");
  Owned<Statement> consequent;
  {
    // A branch without braces counts as a block too. The inner scope drops this context before the
    // test for else.
    ContextGuard block = context.push(ContextKind::Block);
    consequent = parseStatementTolerant();
  }
  Owned<Statement> alternate;
  // A nested if looks for its else before the outer one does, so in if (a) if (b) x; else y; the
  // else belongs to the inner if. Without an else, alternate stays null.
  if (atKeyword("else")) {
    ContextGuard block = context.push(ContextKind::Block);
    advance();
    alternate = parseStatementTolerant();
  }
  return ensureNodeLocation(marker,
                            creator.createIfStatement(std::move(test), std::move(consequent), std::move(alternate)));
}

Owned<Statement> Parser::parseWhileStatement() {
  checkCanHoldStatement("while");
  Marker marker = startNodeHere();
  expectKeyword("while");
  expectPunctuator("(");
  Owned<Expression> test = parseExpression();
  expectPunctuator(")");
  // Pushed after the test has been read, so the loop context covers the body alone.
  ContextGuard loop = context.push(ContextKind::Loop);
  Owned<Statement> body = parseStatementTolerant();
  return ensureNodeLocation(marker, creator.createWhileStatement(std::move(test), std::move(body)));
}

Owned<Statement> Parser::parseDoWhileStatement() {
  checkCanHoldStatement("do");
  Marker marker = startNodeHere();
  expectKeyword("do");
  Owned<Statement> body;
  {
    // The inner scope ends the loop context before the trailing test is read, which matches
    // parseWhileStatement, where the test lies outside the loop as well.
    ContextGuard loop = context.push(ContextKind::Loop);
    body = parseStatementTolerant();
  }
  expectKeyword("while");
  expectPunctuator("(");
  Owned<Expression> test = parseExpression();
  expectPunctuator(")");
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createDoWhileStatement(std::move(body), std::move(test)));
}

Owned<Statement> Parser::parseWithStatement() {
  checkCanHoldStatement("with");
  Marker marker = startNodeHere();
  expectKeyword("with");
  expectPunctuator("(");
  Owned<Expression> object = parseExpression();
  expectPunctuator(")");
  // This is a Block and not a Loop, so an unlabelled break in the body needs an enclosing loop or
  // switch.
  ContextGuard block = context.push(ContextKind::Block);
  Owned<Statement> body = parseStatementTolerant();
  return ensureNodeLocation(marker, creator.createWithStatement(std::move(object), std::move(body)));
}

Owned<Statement> Parser::parseThrowStatement() {
  checkCanHoldStatement("throw");
  Marker marker = startNodeHere();
  expectKeyword("throw");
  // The argument is required: for throw; the ";" goes to parseExpression, whereas
  // parseReturnStatement tests for it first.
  Owned<Expression> argument = parseExpression();
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createThrowStatement(std::move(argument)));
}

Owned<Statement> Parser::parseReturnStatement() {
  checkCanHoldStatement("return");
  Marker marker = startNodeHere();
  expectKeyword("return");
  // Checked after the keyword is consumed, so a caller that recovers from the error does not meet
  // the same return again.
  if (!context.isInFunction()) throwHere(messages::kIllegalReturn);
  Owned<Expression> argument;
  // A bare return is recognised by its ";" alone. A line break does not end it, so an expression
  // on the next line becomes the argument; without one the argument is null.
  if (!atPunctuator(";")) argument = parseExpression();
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createReturnStatement(std::move(argument)));
}

Owned<Statement> Parser::parseDebuggerStatement() {
  checkCanHoldStatement("debugger");
  Marker marker = startNodeHere();
  expectKeyword("debugger");
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createDebuggerStatement());
}

Owned<Statement> Parser::parseBreakStatement() { return parseBreakOrContinue(true); }
Owned<Statement> Parser::parseContinueStatement() { return parseBreakOrContinue(false); }

// Handles three shapes: a ";" right after the keyword, a label, or a statement that ends without
// either. In the unlabelled shapes the place is checked last, once the whole statement has been
// consumed.
Owned<Statement> Parser::parseBreakOrContinue(bool isBreak) {
  const char* keyword = isBreak ? "break" : "continue";
  checkCanHoldStatement(keyword);
  Marker marker = startNodeHere();
  expectKeyword(TokenText::of(keyword));
  // A break is fine in a loop or a switch, a continue needs a loop. In a switch outside any loop,
  // break passes and continue is refused.
  const auto checkPlace = [&] {
    const bool allowed = isBreak ? (context.isInLoop() || context.isInSwitch()) : context.isInLoop();
    if (!allowed) throwHere(isBreak ? messages::kIllegalBreak : messages::kIllegalContinue);
  };
  const auto make = [&](Owned<Identifier> label) -> Owned<Statement> {
    if (isBreak) return ensureNodeLocation(marker, creator.createBreakStatement(std::move(label)));
    return ensureNodeLocation(marker, creator.createContinueStatement(std::move(label)));
  };

  if (atPunctuator(";")) {
    advance();
    checkPlace();
    return make(nullptr);
  }
  if (scanner->peekToken(0).type == TokenType::Identifier) {
    // The label must belong to an enclosing labelled statement. That is enough for break, so a: {
    // break a; } passes without a loop, while break b in the same place reports an unknown label.
    Owned<Identifier> label = parseIdentifier(true);
    if (!context.hasLabel(label->name)) throwHere(formatMessage(messages::kUnknownLabel, label->name));
    consumeSemicolon();
    // A labelled continue still needs a loop to continue: outside one it would compile to a
    // jump that JavaScript refuses.
    if (!isBreak) checkPlace();
    return make(std::move(label));
  }
  // Neither ";" nor a name follows, so isStatementEnd decides whether the keyword may stand alone;
  // if not, the next token is refused.
  if (!isStatementEnd()) throwUnexpected(*peek());
  consumeSemicolon();
  checkPlace();
  return make(nullptr);
}

// ---- for and foreach -----------------------------------------------------------------------

Owned<Statement> Parser::parseForHeader() {
  Marker marker = startNodeHere();
  Owned<Expression> expression = parseExpression();
  // Wrapping the expression lets init and left hold either a declaration or an expression as a
  // Statement. parseForStatement casts back to this node type to inspect the expression.
  return ensureNodeLocation(marker, creator.createForHeaderStatement(std::move(expression)));
}

// The first part of the header is parsed before the form of the loop is known; the token behind it
// decides. With "in", that part becomes left and the rest right; otherwise it becomes init, and
// test and update follow. For for (;;) these three stay null.
Owned<Statement> Parser::parseForStatement() {
  const bool foreach = atKeyword("foreach");
  checkCanHoldStatement(foreach ? "foreach" : "for");
  Marker marker = startNodeHere();
  // Kept so that a foreach without "in" can be reported at its keyword, long after the scanner has
  // moved on.
  TokenPtr keyword = peek();
  expectKeyword(foreach ? TokenText("foreach") : TokenText("for"));
  expectPunctuator("(");

  Owned<Statement> init;
  Owned<Statement> left;
  Owned<Expression> right;
  bool hasIn = false;
  if (atPunctuator(";")) {
    advance();
  } else {
    const TokenPtr first = peek();
    const bool modifier = first->isKeywordOf(KeywordModifier);
    if (modifier || isVariableDeclarationAhead(0, true)) {
      Owned<Statement> declaration;
      {
        // With "in" allowed, a in b would be read as one expression and the loop would miss the
        // keyword. The guard ends before right is parsed, where "in" is an operator again.
        BoolGuard noIn = context.setAllowIn(false);
        declaration = modifier ? parseDeclarationModifiers() : Owned<Statement>(parseVariableDeclaration());
      }
      if (atKeyword("in")) {
        advance();
        right = parseExpression();
        left = std::move(declaration);
        hasIn = true;
      } else {
        init = std::move(declaration);
      }
    } else {
      Owned<Statement> header;
      {
        BoolGuard noIn = context.setAllowIn(false);
        header = parseForHeader();
      }
      if (atKeyword("in")) {
        const auto& expression = static_cast<ForHeaderStatement&>(*header).expression;
        // The left side has to be something that can be assigned to: for (a.b in c) passes, for (a
        // + b in c) is refused.
        if (expression->kind != NodeKind::Identifier && expression->kind != NodeKind::MemberExpression) {
          throwHere(foreach ? messages::kInvalidLHSInForEach : messages::kInvalidLHSInForIn);
        }
        advance();
        right = parseExpression();
        left = std::move(header);
        hasIn = true;
      } else {
        init = std::move(header);
      }
    }
    // Ends the first part of the three-part form. An empty first part has consumed its ";" above,
    // and the "in" forms have none.
    if (!hasIn) expectPunctuator(";");
  }

  Owned<Expression> test;
  Owned<Expression> update;
  if (!hasIn) {
    // Known for certain just here, after the first part has turned out to have no "in" behind it.
    if (foreach) throw scanner->makeErrorAtToken(*keyword, messages::kForEachRequiresIn);
    if (!atPunctuator(";")) test = parseExpression();
    expectPunctuator(";");
    if (!atPunctuator(")")) update = parseExpression();
  }
  expectPunctuator(")");
  Owned<Statement> body;
  {
    ContextGuard loop = context.push(ContextKind::Loop);
    body = parseStatementTolerant();
  }
  if (hasIn && foreach) {
    return ensureNodeLocation(marker,
                              creator.createForEachStatement(std::move(left), std::move(right), std::move(body)));
  }
  if (hasIn) {
    return ensureNodeLocation(marker, creator.createForInStatement(std::move(left), std::move(right), std::move(body)));
  }
  return ensureNodeLocation(
      marker, creator.createForStatement(std::move(init), std::move(test), std::move(update), std::move(body)));
}

// ---- switch --------------------------------------------------------------------------------

Owned<Statement> Parser::parseSwitchStatement() {
  checkCanHoldStatement("switch");
  Marker marker = startNodeHere();
  expectKeyword("switch");
  expectPunctuator("(");
  Owned<Expression> discriminant = parseExpression();
  expectPunctuator(")");
  expectPunctuator("{");
  OwnedList<SwitchCase> clauses;
  // An empty body returns early with no clauses and without pushing a Switch context.
  if (atPunctuator("}")) {
    advance();
    return ensureNodeLocation(marker, creator.createSwitchStatement(std::move(discriminant), std::move(clauses)));
  }
  ContextGuard inSwitch = context.push(ContextKind::Switch);
  bool sawDefault = false;
  while (scanner->hasRemaining() && !atPunctuator("}") && !atEnd()) {
    Owned<SwitchCase> clause = parseSwitchCase();
    // A null test marks the default clause, since parseSwitchCase parses an expression for every
    // other one. A second default is reported after its statements have been read.
    if (!clause->test) {
      if (sawDefault) throwHere(messages::kMultipleDefaultsInSwitch);
      sawDefault = true;
    }
    clauses.push_back(std::move(clause));
  }
  expectPunctuator("}");
  return ensureNodeLocation(marker, creator.createSwitchStatement(std::move(discriminant), std::move(clauses)));
}

// Falling through stays visible in the tree: case 1: case 2: x; gives two clauses, the first with
// no statements.
Owned<SwitchCase> Parser::parseSwitchCase() {
  Marker marker = startNodeHere();
  Owned<Expression> test;
  if (atKeyword("default")) {
    advance();
  } else {
    expectKeyword("case");
    test = parseExpression();
  }
  expectPunctuator(":");
  OwnedList<Statement> statements;
  // The end of input ends the clause too: tolerant parsing must not read it forever.
  while (scanner->hasRemaining() && !atPunctuator("}") && !atKeyword("default") && !atKeyword("case") && !atEnd()) {
    statements.push_back(parseStatementTolerant());
  }
  return ensureNodeLocation(marker, creator.createSwitchCase(std::move(test), std::move(statements)));
}

// ---- try -----------------------------------------------------------------------------------

Owned<Statement> Parser::parseTryStatement() {
  checkCanHoldStatement("try");
  Marker marker = startNodeHere();
  expectKeyword("try");
  Owned<BlockStatement> block = parseBlockBody();
  OwnedList<CatchClause> handlers;
  while (atKeyword("catch")) handlers.push_back(parseCatchClause());
  Owned<BlockStatement> finalizer;
  if (atKeyword("finally")) {
    advance();
    finalizer = parseBlockBody();
  }
  // Both kinds of handler have had their chance by now, so a try with neither is an error, while a
  // finally alone is enough.
  if (handlers.empty() && !finalizer) throwHere(messages::kNoCatchOrFinally);
  return ensureNodeLocation(marker,
                            creator.createTryStatement(std::move(block), std::move(handlers), std::move(finalizer)));
}

Owned<CatchClause> Parser::parseCatchClause() {
  Marker marker = startNodeHere();
  expectKeyword("catch");
  expectPunctuator("(");
  // Refused before parseFormalParameter runs, so the error names the ")" itself.
  if (atPunctuator(")")) throwUnexpected(*peek());
  Owned<FormalParameter> parameter;
  // For catch (...) the parameter stays null, which is how the node tells it from a clause with a
  // declared parameter.
  if (atPunctuator("...")) {
    expectPunctuator("...");
  } else {
    parameter = parseFormalParameter();
  }
  expectPunctuator(")");
  Owned<BlockStatement> body = parseBlockBody();
  return ensureNodeLocation(marker, creator.createCatchClause(std::move(parameter), std::move(body)));
}

// ---- labels and doc comments ---------------------------------------------------------------

Owned<Statement> Parser::parseLabelledStatement() {
  checkCanHoldStatement("labelled");
  BoolGuard labelled = context.setInLabelledStatement(true);
  Marker marker = startNodeHere();
  Owned<Identifier> label = parseIdentifier(false);
  // The colon needs no check: parseStatement picks this method when ":" is the second token, and
  // parseIdentifier has consumed the first.
  advance();  // ":"
  // Must come before addLabel, or the label would clash with itself. Nesting a: a: x; is an error.
  if (context.hasLabel(label->name)) throwHere(formatMessage(messages::kRedeclaration, "Label", label->name));
  // The guard must outlive the parsing of the body, because a break or continue in there looks the
  // name up with hasLabel.
  LabelGuard visible = context.addLabel(label->name);
  Owned<Statement> body = parseStatementTolerant();
  return ensureNodeLocation(marker, creator.createLabeledStatement(std::move(label), std::move(body)));
}

// Reached from parseStatement before doc comments are switched off. The node gets the raw text of
// the token, not its value.
Owned<Statement> Parser::parseDocComment() {
  Marker marker = startNodeHere();
  TokenPtr token = consume();
  if (token->type != TokenType::DocComment) throwUnexpected(*token);
  return ensureNodeLocation(marker, creator.createDocComment(token->raw));
}

}  // namespace kelv::parser
