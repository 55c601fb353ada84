// Casts, and the choice between a cast and a parenthesized operand.
#include "parser/parser.h"

namespace kelv::parser {

Owned<Expression> Parser::parseCastExpression() {
  Marker marker = startNodeHere();
  expectPunctuator("(");
  Owned<Type> type = parseType(TypeContext::Cast);
  expectPunctuator(")");
  // A cast covers one unary expression: `(T) a + b` casts a alone, and `(T)(U) a` nests.
  Owned<Expression> operand = parseUnaryExpression();
  return ensureNodeLocation(marker, creator.createCastExpression(std::move(type), std::move(operand)));
}

Owned<Expression> Parser::forkCastOrExpression() {
  Marker marker = startNodeHere();
  const Scanner::State start = scanner->saveState();
  ErrorCheckpoint errorCheckpoint = checkpoint();

  Owned<Expression> cast;
  try {
    cast = parseCastExpression();
    // A reading can also fail without throwing, by recording errors, so the count is compared with
    // the checkpoint.
    if (errors.size() > errorCheckpoint.size) cast.reset();
  } catch (const ParseError&) {
    ++failedReadingCount;
    cast.reset();
  }
  // The end of the cast is noted before rewinding: it is needed to return there and to compare
  // both readings.
  const Scanner::State afterCast = scanner->saveState();
  scanner->restoreState(start);
  errorCheckpoint.rollback();
  if (!cast) return parsePostfixExpression();

  // Both readings of nested parentheses would multiply: beyond the re-reading budget the
  // cast alone stands.
  const auto keepCast = [&] {
    // The plain reading may have moved the scanner and recorded errors, so both are reset before
    // the cast is handed back.
    scanner->restoreState(afterCast);
    errorCheckpoint.rollback();
    return std::move(cast);
  };
  if (forkWorkSpent()) return keepCast();

  Owned<Expression> plain;
  try {
    plain = parsePostfixExpression();
  } catch (const ParseError&) {
    ++failedReadingCount;
    return keepCast();
  }
  if (errors.size() > errorCheckpoint.size) return keepCast();
  // Both readings are kept only if they end at the same place, since the parser can go on from one
  // position only. For `(a)(b)` both stop after the last parenthesis.
  if (scanner->saveState() != afterCast) return keepCast();

  OwnedList<Expression> cases;
  cases.push_back(std::move(cast));
  cases.push_back(std::move(plain));
  return ensureNodeLocation(marker, creator.createGlrForkExpression(std::move(cases)));
}

Owned<Expression> Parser::chooseCastOrExpression() {
  // Held by pointer because it is still needed after the cast has been parsed.
  const TokenPtr open = peek();
  int state = 0;
  if (!forkFrames.empty()) {
    const Choices& choices = forkFrames.back().choices;
    auto it = choices.find(open->start.index);
    if (it != choices.end()) state = it->second;
  }
  // State 3 selects the plain reading, any other recorded state the cast; 0 means nothing is
  // recorded for this parenthesis.
  if (state == 3) return parsePostfixExpression();
  if (state != 0) return parseCastExpression();

  // Registered before the cast is tried and removed if it fails, so an entry added here remains
  // only where the cast reading worked.
  registerChoice(*open);
  ErrorCheckpoint errorCheckpoint = checkpoint();
  const Scanner::State start = scanner->saveState();
  try {
    Owned<Expression> cast = parseCastExpression();
    if (errors.size() == errorCheckpoint.size) return cast;
  } catch (const ParseError&) {
    ++failedReadingCount;
  }
  scanner->restoreState(start);
  removeChoice(*open);
  errorCheckpoint.rollback();
  return parsePostfixExpression();
}

}  // namespace kelv::parser
