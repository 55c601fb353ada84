// The parser's framework: the program rule, statement lists, token expectations, errors,
// locations, tolerant recovery and the fork driver.
#include "parser/parser.h"

#include <algorithm>
#include <cstring>

#include "parser/ast/keywords.h"
#include "parser/message_format.h"
#include "parser/messages.h"

namespace kelv::parser {

// ---- construction and entry ----------------------------------------------------------------

Parser::Parser(const std::string& path, std::uint32_t options) : Parser(std::make_shared<std::string>(path), options) {}

Parser::Parser(std::shared_ptr<std::string> path, std::uint32_t options)
    : creator({NodeCreator::LinkParents}),
      sourcePath(std::move(path)),
      locationPath(sourcePath),
      keepDocComments((options & KeepDocComments) != 0),
      librarySource((options & LibrarySource) != 0),
      tolerant((options & Tolerant) != 0) {}

Parser::~Parser() = default;

std::unique_ptr<Program> Parser::parse(const std::string& source) {
  // Malformed UTF-8 is refused here, before any token exists. The scanner reads the text in
  // place: it is only used while this call runs.
  scanner = std::make_unique<Scanner>(source, Scanner::BorrowText{});
  // The library's trees may be shared between compilations: their nodes keep records.
  lineTable = librarySource ? nullptr : LineTable::make(source, locationPath, librarySource);
  context = ParseContext();
  identifierAtomsCache = &IdentifierAtoms::forCurrentTable();
  tokensConsumed = 0;
  furthestIndex = 0;
  // Answers about another text's tokens.
  plainNameAnswers[0] = plainNameAnswers[1] = PlainNameAnswer();
  return parseProgram();
}

std::unique_ptr<Program> Parser::parseProgram() {
  ContextGuard program = context.push(ContextKind::Program);
  FlagGuard docs = scanner->setKeepDocComments(keepDocComments);
  Marker marker = startNodeHere();
  scanner->peekToken(0);
  OwnedList<Statement> statements;
  try {
    statements = parseProgramStatements();
  } catch (const NestedTooDeeply& failure) {
    // The depth error travels in a wrapper so that the ParseError handlers of statements and forks
    // do not catch it and read on; callers get the plain ParseError.
    throw failure.error;
  }
  auto node = creator.createProgram(std::move(statements), sourcePath, errors);
  return ensureNodeLocation(marker, std::move(node));
}

// ---- statement lists -----------------------------------------------------------------------

OwnedList<Statement> Parser::parseProgramStatements() {
  OwnedList<Statement> statements;
  while (scanner->hasRemaining()) {
    if (scanner->peekToken(0).type == TokenType::EndOfInput) break;
    if (!tolerant) {
      statements.push_back(parseStatementTolerant());
      // Run before the next statement is read. The callback gets the list's own slot and may put
      // another statement in it.
      if (onTopLevelStatement) onTopLevelStatement(statements.back());
      continue;
    }
    // A tolerant parse of a program nested too deeply reports that alone and ends at the
    // statement that holds it: reading on from inside it would only report the cut.
    Marker marker = startNodeHere();
    ErrorCheckpoint errorCheckpoint = checkpoint();
    bool cut = false;
    try {
      statements.push_back(parseStatementTolerant());
    } catch (const NestedTooDeeply& failure) {
      errorCheckpoint.rollback();
      errors.push_back(failure.error);
      statements.push_back(ensureNodeLocation(marker, creator.createWrongStatement()));
      cut = true;
    }
    if (onTopLevelStatement) onTopLevelStatement(statements.back());
    if (cut) break;
  }
  return statements;
}

OwnedList<Statement> Parser::parseStatementList() {
  OwnedList<Statement> statements;
  while (scanner->hasRemaining()) {
    if (atPunctuator("}")) break;
    auto statement = parseStatementOrEnd();
    if (!statement) break;
    statements.push_back(std::move(statement));
  }
  return statements;
}

Owned<Statement> Parser::parseStatementOrEnd() {
  if (atEnd()) return nullptr;
  return parseStatementTolerant();
}

// Outside tolerant mode an error simply passes through. In tolerant mode it is recorded, the rest
// of the statement is skipped and a WrongStatement takes its place, so the caller's list still
// gets an entry for it.
Owned<Statement> Parser::parseStatementTolerant() {
  if (!tolerant) return forkStatement();
  Marker marker = startNodeHere();
  const SourceCursor start = scanner->cursor();
  try {
    return forkStatement();
  } catch (const ParseError& e) {
    // Input that ends inside nested statements can make each enclosing one fail the same way; the
    // end is reported once.
    const bool endOfInput = e.text() == messages::kUnexpectedEOS;
    if (!(endOfInput && endOfInputRecorded)) errors.push_back(e);
    if (endOfInput) endOfInputRecorded = true;
  }
  skipToStatementEnd();
  // A statement that failed at its first token must still move on, or the caller would
  // read the same statement again forever.
  if (scanner->cursor() == start && !atEnd()) advance();
  return ensureNodeLocation(marker, creator.createWrongStatement());
}

// A semicolon belongs to the failed statement and is taken. A brace is left, since it may close
// the enclosing block, and so is a token on a new line. The token the parser stands on is tested
// too, so it may be that nothing is skipped.
void Parser::skipToStatementEnd() {
  while (true) {
    const Token& token = scanner->peekToken(0);
    if (token.type == TokenType::EndOfInput || token.isPunctuator(";") || token.isPunctuator("}") ||
        scanner->tokenOnNewLine(token)) {
      break;
    }
    advance();
  }
  if (atPunctuator(";")) advance();
}

// ---- tokens and expectations ---------------------------------------------------------------

TokenPtr Parser::consume() {
  TokenPtr token = peek();
  advance();
  return token;
}

void Parser::advance() {
  ++tokensConsumed;
  scanner->skip();
  // Going back for another reading lowers the scanner's index but not this value, so tokens read
  // again count as work without counting as progress.
  furthestIndex = std::max<std::uint64_t>(furthestIndex, scanner->index());
}

namespace {

bool isRecoverableBracket(const char* text, std::size_t size) {
  // strchr also finds the terminating zero of its string, so a zero character has to be ruled out
  // first.
  return size == 1 && text[0] != '\0' && std::strchr(".,{}[]()/", text[0]) != nullptr;
}

}  // namespace

// In tolerant mode this can return without having taken the expected token, so callers may not
// assume that the scanner stands behind it.
void Parser::expect(TokenType type, TokenText text) {
  const Token& token = scanner->peekToken(0);
  if (token.is(type, text)) {
    advance();
    return;
  }
  recoverFromUnexpected(token, type, text);
}

// Tolerant mode records a mismatch and goes on until two recoveries have been counted; the next is
// thrown. When one of the listed marks stands where another was expected, as ] for ), it is taken
// in its place; otherwise nothing is taken and the expected token counts as missing.
void Parser::recoverFromUnexpected(const Token& token, TokenType type, TokenText text) {
  ParseError error = unexpectedTokenError(token);
  if (!tolerant || expectRecoveries >= 2) throw error;
  ++expectRecoveries;
  errors.push_back(error);
  if (type == TokenType::Punctuator && token.type == TokenType::Punctuator &&
      isRecoverableBracket(text.data, text.size) && isRecoverableBracket(token.value.data(), token.value.size())) {
    advance();
  }
}

// The token is taken before it is checked, and a mismatch throws even in tolerant mode.
void Parser::expectKeyword(TokenText text) {
  TokenPtr token = consume();
  if (!token->isKeyword(text)) throwUnexpected(*token);
}

// A line break does not stand in for the semicolon. The position is read before the next token is
// looked at, and a missing semicolon is reported there; a tolerant recovery takes nothing and goes
// on as if it had been written.
void Parser::consumeSemicolon() {
  const Scanner::Position here = scanner->position();
  if (atPunctuator(";")) {
    advance();
    return;
  }
  ParseError error = Scanner::makeErrorAtPosition(here, messages::kExpectedSemicolon);
  if (!tolerant || expectRecoveries >= 2) throw error;
  ++expectRecoveries;
  errors.push_back(error);
}

bool Parser::matchPunctuator(TokenText text) {
  if (!atPunctuator(text)) return false;
  advance();
  return true;
}

// ---- errors --------------------------------------------------------------------------------

ParseError Parser::unexpectedTokenError(const Token& token) const {
  const char* text = messages::kUnexpectedToken;
  switch (token.type) {
    case TokenType::EndOfInput:
      text = messages::kUnexpectedEOS;
      break;
    case TokenType::Identifier:
      text = messages::kUnexpectedIdentifier;
      break;
    case TokenType::Keyword:
      if (isFutureReservedWord(token.value)) text = messages::kUnexpectedReserved;
      break;
    case TokenType::NumericLiteral:
      text = messages::kUnexpectedNumber;
      break;
    case TokenType::StringLiteral:
      text = messages::kUnexpectedString;
      break;
    case TokenType::CharLiteral:
      text = messages::kUnexpectedChar;
      break;
    default:
      break;
  }
  return scanner->makeErrorAtToken(token, formatMessage(text, token.value));
}

void Parser::throwUnexpected(const Token& token) const { throw unexpectedTokenError(token); }

// An empty name means the token's own text goes into the message. Taking the token first lets
// tolerant recovery start behind it.
void Parser::throwStatementNotAllowed(const std::string& name) {
  TokenPtr token = consume();
  throw scanner->makeErrorAtToken(*token,
                                  formatMessage(messages::kStatementNotAllowed, name.empty() ? token->value : name));
}

void Parser::throwHere(const std::string& message) const { scanner->throwErrorHere(0, message); }

ParseError Parser::errorAtNode(const Node& node, const std::string& message) const {
  const auto& location = node.getLocation();
  const auto line =
      location.startLine == common::SourceLocation::kUnknown ? -1 : static_cast<std::int64_t>(location.startLine);
  // Locations count columns from 0 and errors from 1, so column 4 is reported as 5; an unknown
  // line or column becomes -1.
  const auto column = location.startColumn == common::SourceLocation::kUnknown
                          ? -1
                          : static_cast<std::int64_t>(location.startColumn) + 1;
  return ParseError(message, node.startIndex, line, column);
}

void Parser::reportError(const ParseError& error) {
  if (!tolerant) throw error;
  errors.push_back(error);
}

void Parser::ErrorCheckpoint::rollback() {
  // A recovery raises its count and adds an error together, so an unchanged list means an
  // unchanged count.
  if (parser->errors.size() == size) return;
  parser->errors.resize(size);
  parser->expectRecoveries = expectRecoveries;
}

void Parser::throwNestedTooDeeply() {
  throw NestedTooDeeply{scanner->makeErrorAtToken(*peek(), messages::kNestedTooDeeply)};
}

// ---- locations -----------------------------------------------------------------------------

void Parser::Marker::updateEnd() {
  end = static_cast<std::int64_t>(scanner->index());
  endLine = scanner->line();
  endColumn = scanner->index() - scanner->lineStart();
}

void Parser::completeLocation(common::SourceLocation& location) const {
  location.file = locationPath;
  location.library = librarySource;
}

void Parser::finishNode(Marker& marker, Node& node) {
  node.startIndex = static_cast<std::int32_t>(marker.start);
  node.endIndex = static_cast<std::int32_t>(marker.end);
  // A node shares the table only if the table agrees with the marker's line and column at both
  // offsets; otherwise, or in library sources, which have no table, it gets a record of its own.
  if (lineTable != nullptr && lineTable->agrees(marker.start, marker.startLine, marker.startColumn) &&
      lineTable->agrees(marker.end, marker.endLine, marker.endColumn)) {
    node.setLineTable(lineTable);
    return;
  }
  recordLocation(marker, node);
}

void Parser::recordLocation(const Marker& marker, Node& node) const {
  common::SourceLocation location;
  location.startLine = marker.startLine;
  location.startColumn = marker.startColumn;
  location.endLine = marker.endLine;
  location.endColumn = marker.endColumn;
  completeLocation(location);
  node.location = location;
}

void Parser::ensureLocation(Marker& marker, Node& node) {
  if (!node.location) {
    // An end of -1 means none was taken yet; a marker ended earlier keeps its end, though the
    // scanner may have moved on since.
    if (marker.end == -1) marker.updateEnd();
    finishNode(marker, node);
  }
  if (node.kind == NodeKind::BinaryExpression || node.kind == NodeKind::LogicalExpression) fixBinaryRange(node);
}

namespace {

bool isBinaryLike(const Node* node) {
  return node && (node->kind == NodeKind::BinaryExpression || node->kind == NodeKind::LogicalExpression);
}

// The cast is unchecked: the node must have passed isBinaryLike, as each child pushed by
// fixBinaryRange has.
Expression* leftOf(Node& node) {
  if (auto* binary = nodeAs<BinaryExpression>(&node)) return binary->left.get();
  return static_cast<LogicalExpression&>(node).left.get();
}

Expression* rightOf(Node& node) {
  if (auto* binary = nodeAs<BinaryExpression>(&node)) return binary->right.get();
  return static_cast<LogicalExpression&>(node).right.get();
}

}  // namespace

// Operand chains can be long (a + b + ... + z): walk them with an explicit stack, children
// before their parent.
void Parser::fixBinaryRange(Node& root) {
  // The common case, a single operator with a finished range, has nothing to fix.
  if (!isBinaryLike(leftOf(root)) && !isBinaryLike(rightOf(root)) && root.endIndex != -1 && root.location) return;
  std::vector<std::pair<Node*, bool>> stack{{&root, false}};
  while (!stack.empty()) {
    auto [node, childrenDone] = stack.back();
    if (!childrenDone) {
      // node and childrenDone are copies, so the flag is set on the stack entry itself, and before
      // the pushes put other entries last.
      stack.back().second = true;
      for (Node* child : {static_cast<Node*>(leftOf(*node)), static_cast<Node*>(rightOf(*node))}) {
        if (isBinaryLike(child)) stack.push_back({child, false});
      }
      continue;
    }
    stack.pop_back();
    Node* left = leftOf(*node);
    Node* right = rightOf(*node);
    if (!left || !right) continue;
    // For a + b + c, a + b is finished first and runs from a to b; the whole then takes its start
    // from that node and its end from c.
    if (node->endIndex == -1) {
      node->startIndex = left->startIndex;
      node->endIndex = right->endIndex;
    }
    // The shared table will do only if both operands use it and the node's offsets are exactly
    // theirs; else the left start and the right end are copied.
    if (!node->location && lineTable != nullptr && left->lineTable() == lineTable && right->lineTable() == lineTable &&
        node->startIndex == left->startIndex && node->endIndex == right->endIndex) {
      node->setLineTable(lineTable);
    } else if (!node->location) {
      common::SourceLocation location;
      const auto& l = left->getLocation();
      const auto& r = right->getLocation();
      location.startLine = l.startLine;
      location.startColumn = l.startColumn;
      location.endLine = r.endLine;
      location.endColumn = r.endColumn;
      completeLocation(location);
      node->location = location;
    }
  }
}

// ---- forks ---------------------------------------------------------------------------------

// A frame's budget runs from where its construct starts; the work so far counts against it.
Parser::FrameGuard Parser::pushForkFrame() {
  const auto start = static_cast<std::int64_t>(scanner->index());
  std::int64_t limit = kForkTokenAllowance + static_cast<std::int64_t>(tokensConsumed) - kForkTokensPerByte * start;
  if (!forkFrames.empty()) limit = std::min(limit, forkFrames.back().workLimit);
  forkFrames.push_back(Frame{{}, limit});
  return FrameGuard(this);
}

bool Parser::forkWorkSpent() const {
  if (forkFrames.empty()) return false;
  // Against the limit, this grants a frame the fixed allowance plus some tokens for each byte of
  // progress. If the allowance were 100 and the rate 2, a frame begun at byte 50 after 30 tokens
  // would have the limit 30; at byte 60 after 160 tokens the work is 160 - 120 = 40, and the
  // budget is spent.
  const auto work =
      static_cast<std::int64_t>(tokensConsumed) - kForkTokensPerByte * static_cast<std::int64_t>(furthestIndex);
  return work > forkFrames.back().workLimit;
}

// Choices are keyed by the token's offset and start with reading 2. emplace leaves an existing
// entry alone, so meeting the token again in a later pass keeps the reading that forkAdvance has
// set.
void Parser::registerChoice(const Token& token) {
  if (forkFrames.empty()) return;
  forkFrames.back().choices.emplace(token.start.index, 2);
}

// A settled choice answers as reading 2, but forkAdvance passes over it and it does not keep the
// driver going.
void Parser::registerSettledChoice(const Token& token) {
  if (forkFrames.empty()) return;
  forkFrames.back().choices.emplace(token.start.index, kSettledType);
}

// The innermost frame is asked first, then the enclosing ones, since a nested construct may be
// read again under a choice registered further out. 0 means no choice at this token.
int Parser::lookupChoice(const Token& token) const {
  for (auto frame = forkFrames.rbegin(); frame != forkFrames.rend(); ++frame) {
    auto it = frame->choices.find(token.start.index);
    if (it != frame->choices.end()) return it->second == kSettledType ? 2 : it->second;
  }
  return 0;
}

void Parser::removeChoice(const Token& token) {
  if (!forkFrames.empty()) forkFrames.back().choices.erase(token.start.index);
}

// Counts like a binary number with the last choice in the text as its lowest digit: for two
// choices the passes read 2 2, 2 3, 3 2, 3 3. The driver asks forkAllTried first, because after
// the last combination this would start over.
void Parser::forkAdvance() {
  if (forkFrames.empty()) return;
  Choices& frame = forkFrames.back().choices;
  for (auto it = frame.rbegin(); it != frame.rend(); ++it) {
    if (it->second == kSettledType) continue;
    if (it->second == 3) {
      it->second = 2;
      continue;
    }
    it->second = 3;
    return;
  }
}

// With no choice registered this is true, so a construct without ambiguity is read once.
bool Parser::forkAllTried() const {
  if (forkFrames.empty()) return true;
  for (const auto& entry : forkFrames.back().choices) {
    if (entry.second == 2) return false;
  }
  return true;
}

// Reads one construct again from the same start until its choices or its bounds are used up, and
// returns the sole reading or a fork node holding those that were kept. Nested constructs run
// drivers of their own on frames above this one.
template <typename Result, typename ParseOnce, typename MakeFork>
Owned<Result> Parser::runForkDriver(ParseOnce parseOnce, MakeFork makeFork) {
  scanner->skipComment();
  FrameGuard frame = pushForkFrame();

  OwnedList<Result> results;
  const Scanner::State saved = scanner->saveState();
  ErrorCheckpoint errorCheckpoint = checkpoint();
  Scanner::State endState;
  bool endStateTaken = false;
  std::uint32_t passes = 0;

  for (bool first = true;; first = false) {
    if (!first) {
      errorCheckpoint.rollback();
      scanner->restoreState(saved);
      forkAdvance();
    }
    ++passes;
    // The readings of one construct are capped, and so is their cost: beyond either bound
    // the readings found so far stand.
    const auto done = [&] { return forkAllTried() || passes >= kMaxForkPasses || forkWorkSpent(); };
    Owned<Result> node;
    try {
      node = parseOnce();
    } catch (const ParseError&) {
      ++failedReadingCount;
      // The error of the last reading goes out only if no reading was kept before it.
      if (done() && results.empty()) throw;
      if (done()) break;
      continue;
    }
    if (forkFrames.back().choices.empty()) return node;
    const bool finished = done();
    // A reading that recorded errors is dropped while other choices are untried; on the last pass
    // it is kept only if there is nothing else.
    if (errors.size() > errorCheckpoint.size) {
      if (!finished) continue;
      if (!results.empty()) {
        errorCheckpoint.rollback();
        break;
      }
    }
    results.push_back(std::move(node));
    // Parsing goes on from the end of the first kept reading, wherever later ones ended.
    if (!endStateTaken) {
      endState = scanner->saveState();
      endStateTaken = true;
    }
    if (finished) break;
  }

  errorCheckpoint.rollback();
  scanner->restoreState(endState);
  if (results.size() == 1) return std::move(results.front());
  // Most constructs never fork: the fork node's start is made from the saved state only here.
  Marker marker = markerAt(saved.cursor.index, saved.line, saved.lineStart);
  return ensureNodeLocation(marker, makeFork(std::move(results)));
}

Owned<Statement> Parser::forkStatement() {
  return runForkDriver<Statement>([this] { return parseStatement(); },
                                  [this](OwnedList<Statement> cases) -> Owned<Statement> {
                                    return creator.createGlrForkStatement(std::move(cases));
                                  });
}

Owned<Expression> Parser::forkExpression() {
  return runForkDriver<Expression>([this] { return parseAssignmentExpression(); },
                                   [this](OwnedList<Expression> cases) -> Owned<Expression> {
                                     return creator.createGlrForkExpression(std::move(cases));
                                   });
}

// ---- lookahead results ---------------------------------------------------------------------

void Parser::LookaheadResult::adopt(FlagGuard&& guard) {
  // At most one guard is held; a second or an inactive one is not moved and stays with the caller.
  if (holdsGuard || !guard.active()) return;
  typeMode.emplace(std::move(guard));
  holdsGuard = true;
}

void Parser::LookaheadResult::adopt(LookaheadResult& inner) {
  if (!inner.holdsGuard) return;
  adopt(std::move(*inner.typeMode));
  inner.holdsGuard = false;
}

}  // namespace kelv::parser
