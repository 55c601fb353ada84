// Modules, classes, interfaces, enumerations, functions, variables, externals, imports,
// exports and modifier chains.
#include <stdexcept>

#include "parser/ast/keywords.h"
#include "parser/keyword_table.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/parser.h"

namespace kelv::parser {

// ---- modules, classes and interfaces -------------------------------------------------------

Owned<Statement> Parser::parseModuleDeclaration() {
  // The check runs before any token is consumed, so the refusal points at the first token of the
  // declaration.
  if (!context.canDeclareModuleOrInterface()) refuseAt(*peek(), messages::kModuleNotAllowed);
  Marker marker = startNodeHere();
  expectKeyword("module");
  OwnedList<Identifier> names;
  names.push_back(parseIdentifier(false));
  // The guards live until the function returns, so the body is parsed with one extra nesting level
  // for each dot: two for a.b.c.
  std::vector<DepthGuard> nestedModules;  // module a.b.c nests b in a and c in b
  while (atPunctuator(".")) {
    advance();
    nestedModules.push_back(enterNested());
    names.push_back(parseIdentifier(false));
  }
  // One scope per name, outermost first, so the body of a.b.c sees c inside b inside a. The names
  // have to be read here, while the identifiers still belong to the list: the loop at the end
  // moves them out.
  std::vector<ContextGuard> scopes;
  for (const auto& name : names) scopes.push_back(context.pushNamed(ContextKind::Module, name->name));

  expectPunctuator("{");
  OwnedList<Statement> statements;
  {
    // Doc comments follow the parser's own setting only while the body is read. The inner block
    // ends the guard before the closing brace is consumed.
    FlagGuard docs = scanner->setKeepDocComments(keepDocComments);
    // The loop also ends at the end of input or when no statement comes back; a missing brace is
    // then left to the expectPunctuator call after it.
    while (scanner->hasRemaining() && !atPunctuator("}")) {
      auto statement = parseStatementOrEnd();
      if (!statement) break;
      statements.push_back(std::move(statement));
    }
  }
  expectPunctuator("}");
  scopes.clear();

  // The tree is built from the inside out. For a.b.c, the first pass gives c the parsed
  // statements, the second wraps c in b, the third wraps b in a, and a is returned. The flag is
  // false for the innermost module, which holds the written body, and true for each wrapper, which
  // holds just one module.
  Owned<ModuleDeclaration> module;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!module) {
      module = creator.createModuleDeclaration(false, std::move(*it), std::move(statements));
    } else {
      OwnedList<Statement> inner;
      inner.push_back(std::move(module));
      module = creator.createModuleDeclaration(true, std::move(*it), std::move(inner));
    }
    // All levels share one marker, so each module node starts at the keyword and not at its own
    // name.
    module = ensureNodeLocation(marker, std::move(module));
  }
  return module;
}

Owned<Statement> Parser::parseClassDeclaration() { return parseStructure(true); }
Owned<Statement> Parser::parseInterfaceDeclaration() { return parseStructure(false); }

// Classes and interfaces share one grammar here; the flag picks the context check, the keyword,
// the scope kind and the node to create.
Owned<Statement> Parser::parseStructure(bool isClass) {
  const bool admitted = isClass ? context.canDeclareClass() : context.canDeclareModuleOrInterface();
  if (!admitted) {
    refuseAt(*peek(), isClass ? messages::kClassNotAllowed : messages::kInterfaceNotAllowed);
  }
  Marker marker = startNodeHere();
  expectKeyword(isClass ? TokenText("class") : TokenText("interface"));
  Owned<Identifier> name = parseIdentifier(false);
  Owned<GenericParameterList> genericParams = parseGenericParameters();
  OwnedList<Type> bases = parseBaseTypes();
  // The parameter list is lent as a raw pointer and stays owned here until the node is created.
  // Unlike parseFunctionDeclaration, no place is given for outer constraints.
  parseWhereClauses(genericParams.get(), nullptr);

  // The scope opens after the header, so base types and where clauses are read in the surrounding
  // context. For a class, the scope is what isConstructorDeclarationAhead relies on to recognize
  // constructors among the members. The name must be pushed before it is moved into the node.
  ContextGuard scope = context.pushNamed(isClass ? ContextKind::Class : ContextKind::Interface, name->name);
  expectPunctuator("{");
  OwnedList<Statement> members;
  {
    FlagGuard docs = scanner->setKeepDocComments(keepDocComments);
    members = parseStatementList();
  }
  expectPunctuator("}");
  if (isClass) {
    return ensureNodeLocation(marker, creator.createClassDeclaration(std::move(name), std::move(members),
                                                                     std::move(bases), std::move(genericParams)));
  }
  return ensureNodeLocation(marker, creator.createInterfaceDeclaration(std::move(name), std::move(members),
                                                                       std::move(bases), std::move(genericParams)));
}

// Without a colon the list is empty. After the colon, and after each comma, a base type is
// required.
OwnedList<Type> Parser::parseBaseTypes() {
  OwnedList<Type> bases;
  if (!atPunctuator(":")) return bases;
  advance();
  bases.push_back(parseType(TypeContext::BaseType));
  while (atPunctuator(",")) {
    advance();
    bases.push_back(parseType(TypeContext::BaseType));
  }
  return bases;
}

// ---- enumerations --------------------------------------------------------------------------

Owned<Statement> Parser::parseEnumDeclaration() {
  Marker marker = startNodeHere();
  expectKeyword("enum");
  Owned<Identifier> name = parseIdentifier(false);

  // An enum without a colon still gets a type node, "int". This marker serves that default and is
  // replaced when a type is written out.
  Marker typeMarker = startNode();
  std::string typeName = "int";
  if (atPunctuator(":")) {
    advance();
    typeMarker = startNodeHere();
    TokenPtr t = consume();
    if (t->type != TokenType::Identifier && t->type != TokenType::Keyword) throwUnexpected(*t);
    // Signedness words are tested first because such a word only begins the name:
    // parseSignedIntegralName reads on from it, while a plain integral name is complete in one
    // token.
    if (isSignednessKeyword(t->value)) {
      typeName = parseSignedIntegralName(*t);
    } else if (isIntegralTypeName(t->value)) {
      typeName = t->value;
    } else {
      // An identifier passes the token check above but still has to name an integral type, so
      // `enum E : Foo` ends here, with the error placed on Foo and not on the token after it.
      throw scanner->makeErrorAtToken(*t, formatMessage(messages::kInvalidEnumType, t->value));
    }
  }
  Owned<Type> type = ensureNodeLocation(typeMarker, creator.createIdentifierType(typeName, true, false));

  expectPunctuator("{");
  OwnedList<Enumerator> members;
  // Empty braces are accepted. Once there is a member, each comma leads to another parseEnumerator
  // call, so a trailing comma does not close the list.
  if (!atPunctuator("}")) {
    do {
      members.push_back(parseEnumerator());
    } while (matchPunctuator(","));
  }
  expectPunctuator("}");
  return ensureNodeLocation(marker,
                            creator.createEnumDeclaration(std::move(name), std::move(type), std::move(members)));
}

Owned<Enumerator> Parser::parseEnumerator() {
  Marker marker = startNodeHere();
  Owned<Identifier> name = parseIdentifier(false);
  Owned<Expression> value;
  if (atPunctuator("=")) {
    advance();
    // The value stops short of a comma. In `A = 1, B = 2`, parseExpression would take the comma
    // for a sequence and swallow the next enumerator.
    value = parseAssignmentExpression();
  }
  return ensureNodeLocation(marker, creator.createEnumerator(std::move(name), std::move(value)));
}

// ---- functions and constructors ------------------------------------------------------------

Owned<Statement> Parser::parseFunctionDeclaration(int form) {
  Marker marker = startNodeHere();
  Owned<Type> returnType = parseType(TypeContext::ReturnType);
  Owned<Identifier> name = parseIdentifier(false);
  Owned<GenericParameterList> genericParams = parseGenericParameters();
  OwnedList<Parameter> params = parseFormalParameters();
  // Stays null unless parseWhereClauses fills it through the pointer; it is passed to the node
  // beside the function's own parameters.
  Owned<GenericParameterList> outerConstraints;
  parseWhereClauses(genericParams.get(), &outerConstraints);

  Owned<BlockStatement> body;
  // Form 2 never has a body and must end like a statement. In other forms a semicolon replaces the
  // body only inside a class or interface; elsewhere it reaches parseFunctionBody, which insists
  // on an opening brace. The body stays null when there is none.
  if (form == 2 || (atPunctuator(";") && context.isInClassOrInterface())) {
    consumeSemicolon();
  } else {
    body = parseFunctionBody();
  }
  return ensureNodeLocation(marker, creator.createFunctionDeclaration(
                                        std::move(returnType), std::move(name), std::move(params), std::move(body),
                                        std::move(genericParams), std::move(outerConstraints)));
}

Owned<BlockStatement> Parser::parseFunctionBody() {
  Marker marker = startNodeHere();
  expectPunctuator("{");
  OwnedList<Statement> statements;
  {
    // The body starts with an empty label set, so labels of the code around the function are not
    // visible in it. Both guards end with this block, once the closing brace has been read.
    LabelGuard labels = context.replaceLabels({});
    ContextGuard function = context.push(ContextKind::Function);
    while (scanner->hasRemaining() && !atPunctuator("}") && !atEnd()) statements.push_back(parseStatementTolerant());
    expectPunctuator("}");
  }
  return ensureNodeLocation(marker, creator.createBlockStatement(std::move(statements)));
}

OwnedList<Parameter> Parser::parseFormalParameters() {
  expectPunctuator("(");
  OwnedList<Parameter> params;
  // After each parameter comes either the closing parenthesis, which ends the loop, or a comma,
  // which is required. If the input runs out, the loop ends and the final expectPunctuator reports
  // the missing parenthesis.
  if (!atPunctuator(")")) {
    while (scanner->hasRemaining()) {
      const TokenPtr t = peek();
      if (t->isKeywordOf(KeywordModifier)) {
        params.push_back(parseParameterModifiers());
      } else {
        params.push_back(parseFormalParameter());
      }
      if (atPunctuator(")")) break;
      expectPunctuator(",");
    }
  }
  expectPunctuator(")");
  return params;
}

Owned<FormalParameter> Parser::parseFormalParameter() {
  Marker marker = startNodeHere();
  const bool variadic = atPunctuator("...");
  // The dots have to be consumed first: the test below looks one token past the name and counts
  // from the current token.
  if (variadic) advance();
  Owned<Type> type;
  // A word directly followed by a comma or a closing parenthesis is a name without a type. In `(a,
  // int b)`, the token after a is a comma, so a gets the implicit external type; the token after
  // int is b, so int is parsed as a type.
  if (atPunctuator(",", 1) || atPunctuator(")", 1)) {
    type = makeImplicitExternalType();
  } else {
    type = parseType(TypeContext::Parameter);
  }
  Owned<Identifier> name = parseIdentifier(false);
  return ensureNodeLocation(marker, creator.createFormalParameter(std::move(type), std::move(name), variadic));
}

Owned<Statement> Parser::parseConstructorDeclaration() {
  Marker marker = startNodeHere();
  TokenPtr name = consume();
  // Only the kind of token is checked, and the name is not stored in the node. The comparison with
  // the class name is made in isConstructorDeclarationAhead.
  if (name->type != TokenType::Identifier) throwUnexpected(*name);
  OwnedList<Parameter> params = parseFormalParameters();
  Owned<BlockStatement> body = parseFunctionBody();
  return ensureNodeLocation(marker, creator.createConstructorDeclaration(std::move(params), std::move(body)));
}

// ---- variables -----------------------------------------------------------------------------

Owned<Statement> Parser::parseVariableStatement() {
  if (!context.canDeclareVariable()) throwStatementNotAllowed("variable");
  Marker marker = startNodeHere();
  Owned<Type> type = parseType(TypeContext::Variable);
  OwnedList<VariableDeclarator> declarators = parseVariableDeclarators();
  // The declaration is closed before the semicolon is consumed and the statement after it, from
  // the same marker, so only the statement's range can take in the semicolon.
  auto declaration =
      ensureNodeLocation(marker, creator.createVariableDeclaration(std::move(declarators), std::move(type)));
  consumeSemicolon();
  return finishAt(marker, creator.createVariableStatement(std::move(declaration)));
}

// The form without a terminator or a context check, which parseDeclarationModifiers uses for what
// follows its last modifier.
Owned<VariableDeclaration> Parser::parseVariableDeclaration() {
  Marker marker = startNodeHere();
  Owned<Type> type = parseType(TypeContext::Variable);
  OwnedList<VariableDeclarator> declarators = parseVariableDeclarators();
  return ensureNodeLocation(marker, creator.createVariableDeclaration(std::move(declarators), std::move(type)));
}

OwnedList<VariableDeclarator> Parser::parseVariableDeclarators() {
  OwnedList<VariableDeclarator> declarators;
  declarators.push_back(parseVariableDeclarator());
  while (atPunctuator(",")) {
    advance();
    declarators.push_back(parseVariableDeclarator());
  }
  return declarators;
}

Owned<VariableDeclarator> Parser::parseVariableDeclarator() {
  Marker marker = startNodeHere();
  Owned<Identifier> name = parseIdentifier(false);
  Owned<Expression> initializer;
  if (atPunctuator("=")) {
    advance();
    // Read through forkExpression, whereas enumerators and external declarators call
    // parseAssignmentExpression directly. Without "=" the initializer stays null.
    initializer = forkExpression();
  }
  return ensureNodeLocation(marker, creator.createVariableDeclarator(std::move(name), std::move(initializer)));
}

// ---- externals, imports and exports --------------------------------------------------------

Owned<Statement> Parser::parseExternalStatement() {
  if (!context.isTopLevelOrModule()) {
    refuseAt(*peek(), formatMessage(messages::kTopLevelOrModuleOnly, "external"));
  }
  Marker marker = startNodeHere();
  expectKeyword("external");
  OwnedList<ExternalDeclarator> declarators;
  declarators.push_back(parseExternalDeclarator());
  while (atPunctuator(",")) {
    advance();
    declarators.push_back(parseExternalDeclarator());
  }
  // The list must be followed by a semicolon, a closing brace, the end of input or a token on a
  // new line. `external a b` on one line is refused at b.
  if (!isStatementEnd()) throwUnexpected(*peek());
  consumeSemicolon();
  return ensureNodeLocation(marker, creator.createExternalStatement(std::move(declarators)));
}

Owned<ExternalDeclarator> Parser::parseExternalDeclarator() {
  Marker marker = startNodeHere();
  Owned<Identifier> name = parseIdentifier(false);
  Owned<Expression> initializer;
  if (atPunctuator("=")) {
    advance();
    initializer = parseAssignmentExpression();
  }
  return ensureNodeLocation(marker, creator.createExternalDeclarator(std::move(name), std::move(initializer)));
}

Owned<Statement> Parser::parseImportStatement() { return parseImportOrExport(true); }
Owned<Statement> Parser::parseExportStatement() { return parseImportOrExport(false); }

Owned<Statement> Parser::parseImportOrExport(bool isImport) {
  // Imports are limited to the top level, while exports go through the general check for places
  // that can hold a statement.
  if (isImport && !context.isTopLevel()) {
    refuseAt(*peek(), formatMessage(messages::kTopLevelOnly, "import"));
  }
  if (!isImport) checkCanHoldStatement("export");
  Marker marker = startNodeHere();
  expectKeyword(isImport ? TokenText("import") : TokenText("export"));
  // A second marker, so that the name's expression starts at its first word and not at the
  // keyword.
  Marker nameMarker = startNodeHere();
  // parsePrimaryExpression is not limited to names, so the first token is checked here to keep out
  // literals and parentheses.
  if (peek()->type != TokenType::Identifier) throwUnexpected(*peek());
  Owned<Expression> expression = parsePrimaryExpression();
  while (atPunctuator(".")) {
    advance();
    Owned<Identifier> property = parseIdentifier(false);
    // Each dot wraps what was read so far: a.b.c becomes the member c of the expression a.b.
    expression = finishAt(
        nameMarker, creator.createMemberExpression(MemberExpression::Dot, std::move(expression), std::move(property)));
  }
  if (!isStatementEnd()) throwUnexpected(*peek());
  consumeSemicolon();
  if (isImport) return ensureNodeLocation(marker, creator.createImportStatement(std::move(expression)));
  return ensureNodeLocation(marker, creator.createExportStatement(std::move(expression)));
}

// ---- modifier chains -----------------------------------------------------------------------

std::uint32_t Parser::takeModifier() {
  // This refers to the scanner's buffered token and is not held, so the look-up and the error text
  // must be done before advance().
  const Token& word = scanner->peekToken(0);
  const std::uint32_t modifier = KeywordTable::instance().modifierOf(word.value.data(), word.value.size());
  // Callers are expected to have tested isModifierAt. This exception is no ParseError, so the
  // handlers that try another reading do not catch it.
  if (modifier == KeywordTable::kNoModifier) throw std::out_of_range("not a modifier: " + word.value);
  advance();
  return modifier;
}

// Each modifier becomes one node around the rest: two modifiers before a statement give the
// first's node holding the second's, which holds the statement. The recursion goes one level per
// modifier, hence the depth guard.
Owned<Statement> Parser::parseStatementModifiers() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  const std::uint32_t id = takeModifier();
  Owned<Statement> inner = isModifierAt(0) ? parseStatementModifiers() : parseStatementTolerant();
  return ensureNodeLocation(marker, creator.createStatementModifier(id, std::move(inner)));
}

Owned<Statement> Parser::parseDeclarationModifiers() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  const std::uint32_t id = takeModifier();
  // The chain ends in a bare variable declaration, whose semicolon is left to the caller. The
  // explicit conversion gives both branches of the conditional the same type.
  Owned<Statement> inner = isModifierAt(0) ? parseDeclarationModifiers() : Owned<Statement>(parseVariableDeclaration());
  return ensureNodeLocation(marker, creator.createStatementModifier(id, std::move(inner)));
}

Owned<Expression> Parser::parseExpressionModifiers() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  const std::uint32_t id = takeModifier();
  // Only a function expression can follow the last modifier here; no other expression is tried.
  Owned<Expression> inner = isModifierAt(0) ? parseExpressionModifiers() : parseFunctionExpression();
  return ensureNodeLocation(marker, creator.createExpressionModifier(id, std::move(inner)));
}

Owned<Parameter> Parser::parseParameterModifiers() {
  DepthGuard nested = enterNested();
  Marker marker = startNodeHere();
  const std::uint32_t id = takeModifier();
  // Dots and an omitted type are still handled after modifiers, since the chain ends in
  // parseFormalParameter.
  Owned<Parameter> inner = isModifierAt(0) ? parseParameterModifiers() : Owned<Parameter>(parseFormalParameter());
  return ensureNodeLocation(marker, creator.createParameterModifier(id, std::move(inner)));
}

}  // namespace kelv::parser
