#include "parser/scanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelv::parser {
namespace {

std::vector<TokenPtr> scanAll(const std::string& source, bool typeMode = false) {
  Scanner scanner(source);
  auto guard = scanner.setTypeMode(typeMode);
  std::vector<TokenPtr> tokens;
  while (true) {
    auto token = scanner.next();
    if (token->type == TokenType::EndOfInput) break;
    tokens.push_back(token);
  }
  return tokens;
}

std::vector<std::string> values(const std::string& source, bool typeMode = false) {
  std::vector<std::string> result;
  for (const auto& t : scanAll(source, typeMode)) result.push_back(t->value);
  return result;
}

ParseError scanError(const std::string& source) {
  try {
    scanAll(source);
  } catch (const ParseError& e) {
    return e;
  }
  ADD_FAILURE() << "no error for " << source;
  return {};
}

TEST(Scanner, WordsAndTheirTypes) {
  const std::pair<const char*, TokenType> cases[] = {
      {"x", TokenType::Identifier},
      {"$", TokenType::Identifier},
      {"if", TokenType::Keyword},
      {"true", TokenType::BooleanLiteral},
      {"false", TokenType::BooleanLiteral},
      {"null", TokenType::NullLiteral},
      {"undefined", TokenType::UndefinedLiteral},
      {"ifx", TokenType::Identifier},
      {"\\u0069f", TokenType::Keyword},
      {"caf\xC3\xA9", TokenType::Identifier},
  };
  for (const auto& [source, type] : cases) {
    auto tokens = scanAll(source);
    ASSERT_EQ(tokens.size(), 1u) << source;
    EXPECT_EQ(tokens[0]->type, type) << source;
  }
  EXPECT_EQ(scanAll("\\u0061bc")[0]->value, "abc");
  EXPECT_EQ(scanAll("a\\u0062c")[0]->value, "abc");
}

TEST(Scanner, EmptyTextAndEndOfInput) {
  Scanner scanner("");
  EXPECT_EQ(scanner.line(), 0u);
  auto eof = scanner.lookahead(0);
  EXPECT_EQ(eof->type, TokenType::EndOfInput);
  EXPECT_EQ(eof->start.index, 0u);
  EXPECT_EQ(eof->start, eof->end);
  EXPECT_EQ(scanner.lookahead(5), eof);
}

TEST(Scanner, LinesColumnsAndIndexes) {
  auto crlf = scanAll("a\r\nb");
  EXPECT_EQ(crlf[1]->line, 2u);
  EXPECT_EQ(crlf[1]->start.index - crlf[1]->lineStart, 0u);
  auto ls = scanAll(
      "a\xE2\x80\xA8"
      "b");
  EXPECT_EQ(ls[1]->line, 2u);
  EXPECT_EQ(ls[1]->start.index - ls[1]->lineStart, 0u);
  // An astral character counts two UTF-16 code units.
  auto astral = scanAll("/* \xF0\x9F\x98\x80 */x");
  EXPECT_EQ(astral[0]->start.index, 8u);
  auto lone = scanAll("a\rb\n\nc");
  EXPECT_EQ(lone[1]->line, 2u);
  EXPECT_EQ(lone[2]->line, 4u);
}

// Blanks and the letters of words are passed in runs: what follows a run must be found where the
// characters one by one would put it, in UTF-16 units, with the count of what is left intact.
TEST(Scanner, RunsOfBlanksAndLettersKeepPositions) {
  struct Case {
    const char* source;
    std::vector<std::string> values;
    std::vector<std::uint64_t> starts;
  };
  const Case cases[] = {
      {"  \t ab  \t\tc", {"ab", "c"}, {4, 10}},
      {"caf\xC3\xA9x y", {"caf\xC3\xA9x", "y"}, {0, 6}},
      {"ab\xC3\xA9"
       "cd\\u0065f g",
       {"ab\xC3\xA9"
        "cdef",
        "g"},
       {0, 13}},
      {" \xC2\xA0\t x", {"x"}, {4}},
      {"ab  !=", {"ab", "!="}, {0, 4}},
      {"word\t\t>>=", {"word", ">>="}, {0, 6}},
      {"a   ", {"a"}, {0}},
  };
  for (const Case& c : cases) {
    const auto tokens = scanAll(c.source);
    std::vector<std::string> found;
    std::vector<std::uint64_t> starts;
    for (const auto& token : tokens) {
      found.push_back(token->value);
      starts.push_back(token->start.index);
    }
    EXPECT_EQ(found, c.values) << c.source;
    EXPECT_EQ(starts, c.starts) << c.source;
  }
  Scanner scanner("x   ");
  scanner.next();
  const auto end = scanner.next();
  EXPECT_EQ(end->type, TokenType::EndOfInput);
  EXPECT_EQ(end->start.index, 4u);
  EXPECT_EQ(end->start.remaining, 0);
}

TEST(Scanner, LookaheadDoesNotMove) {
  Scanner scanner("a\nb\nc");
  EXPECT_EQ(scanner.lookahead(2)->value, "c");
  EXPECT_EQ(scanner.line(), 1u);
  auto first = scanner.next();
  EXPECT_EQ(first->value, "a");
  EXPECT_EQ(scanner.line(), 1u);
  EXPECT_EQ(scanner.next()->value, "b");
  EXPECT_EQ(scanner.line(), 2u);
}

TEST(Scanner, Punctuators) {
  EXPECT_EQ(values("a>>>=b>>>c<<=d>>=e"),
            (std::vector<std::string>{"a", ">>>=", "b", ">>>", "c", "<<=", "d", ">>=", "e"}));
  EXPECT_EQ(values("!== === != == ?? ?. ?+ +? ?= ... ++ -- && || << >>"),
            (std::vector<std::string>{"!==", "===", "!=", "==", "??", "?.", "?+", "+?", "?=", "...", "++", "--", "&&",
                                      "||", "<<", ">>"}));
  EXPECT_EQ(values("A<B<C>>"), (std::vector<std::string>{"A", "<", "B", "<", "C", ">>"}));
  EXPECT_EQ(values("A<B<C>>", true), (std::vector<std::string>{"A", "<", "B", "<", "C", ">", ">"}));
  EXPECT_EQ(values("a>=b", true), (std::vector<std::string>{"a", ">", "=", "b"}));
  EXPECT_EQ(values("int?+ x+?", true), (std::vector<std::string>{"int", "?+", "x", "+?"}));
}

TEST(Scanner, TypeModeSwitchRescansBufferedTokens) {
  Scanner scanner("a>>b");
  EXPECT_EQ(scanner.lookahead(1)->value, ">>");
  {
    auto guard = scanner.setTypeMode(true);
    EXPECT_EQ(scanner.lookahead(1)->value, ">");
    EXPECT_EQ(scanner.lookahead(2)->value, ">");
  }
  EXPECT_EQ(scanner.lookahead(1)->value, ">>");
}

// A switch of mode walks the buffer only while it holds a token the switch would drop; the
// tokens that left it, consumed or dropped, must no longer count, nor those scanned after them
// be missed.
TEST(Scanner, ModeSwitchAfterConsumedModeDependentTokens) {
  Scanner scanner("a >> b >= c < = d");
  EXPECT_EQ(scanner.lookahead(3)->value, ">=");
  scanner.next();
  {
    auto guard = scanner.setTypeMode(true);
    EXPECT_EQ(scanner.lookahead(0)->value, ">");
    EXPECT_EQ(scanner.lookahead(1)->value, ">");
  }
  EXPECT_EQ(scanner.lookahead(0)->value, ">>");
  scanner.next();
  scanner.next();
  {
    auto guard = scanner.setTypeMode(true);
    EXPECT_EQ(scanner.lookahead(0)->value, ">");
    EXPECT_EQ(scanner.lookahead(1)->value, "=");
    EXPECT_EQ(scanner.next()->value, ">");
    EXPECT_EQ(scanner.next()->value, "=");
    EXPECT_EQ(scanner.lookahead(2)->value, "=");
  }
  // Out of type mode "< =" stays apart, as the blank divides it.
  EXPECT_EQ(scanner.next()->value, "c");
  EXPECT_EQ(scanner.lookahead(0)->value, "<");
  EXPECT_EQ(scanner.lookahead(1)->value, "=");
  Scanner joined("p>=q");
  {
    auto guard = joined.setTypeMode(true);
    EXPECT_EQ(joined.lookahead(2)->value, "=");
  }
  EXPECT_EQ(joined.lookahead(1)->value, ">=");
  EXPECT_EQ(joined.lookahead(2)->value, "q");
}

TEST(Scanner, Comments) {
  EXPECT_EQ(values("a // x\n b /* y \n */ c <!-- z\n d"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(values("a --> b"), (std::vector<std::string>{"a", "--", ">", "b"}));
  EXPECT_EQ(values("/**/ x /** doc */ y"), (std::vector<std::string>{"x", "y"}));

  Scanner scanner("/**/ /** doc\n line */ x");
  auto keep = scanner.setKeepDocComments(true);
  auto doc = scanner.next();
  EXPECT_EQ(doc->type, TokenType::DocComment);
  EXPECT_EQ(doc->raw, "/** doc\n line */");
  EXPECT_EQ(doc->line, 2u);
  EXPECT_EQ(scanner.next()->value, "x");
}

TEST(Scanner, IllegalInput) {
  for (const char* source : {"@", "#", "a /* open", "/*", "\\x", "\\u0031a", "a\\u0020b", "/** open"}) {
    Scanner scanner(source);
    auto keep = scanner.setKeepDocComments(true);
    try {
      while (scanner.next()->type != TokenType::EndOfInput) {
      }
      ADD_FAILURE() << source;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.text(), "Unexpected token ILLEGAL") << source;
    }
  }
  auto e = scanError("ab @");
  EXPECT_EQ(e.message, "Line 1: Unexpected token ILLEGAL");
  EXPECT_EQ(e.index, 3);
  EXPECT_EQ(e.column, 4);
}

// The scanner reads a few tokens past the one asked for. A text there that does not scan must
// not fail the token asked for: it is reported where the parser asks for it, with its own
// position, and the tokens before it read as they would alone.
TEST(Scanner, TextThatDoesNotScanAheadFailsOnlyWhenAskedFor) {
  Scanner scanner("a b\n  c @ d");
  EXPECT_EQ(scanner.lookahead(0)->value, "a");
  EXPECT_EQ(scanner.next()->value, "a");
  EXPECT_EQ(scanner.next()->value, "b");
  EXPECT_EQ(scanner.lookahead(0)->value, "c");
  try {
    scanner.lookahead(1);
    ADD_FAILURE() << "no error";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.text(), "Unexpected token ILLEGAL");
    EXPECT_EQ(e.index, 8);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 5);
  }
  // The failed scan leaves the scanner where it was.
  EXPECT_EQ(scanner.index(), 3u);
  EXPECT_EQ(scanner.next()->value, "c");
}

// A token read by reference stays readable for a while after it was let go, however far the
// scans that follow read ahead: the slots let go last are not refilled first.
TEST(Scanner, TokenReadByReferenceOutlivesTheScansRightAfterIt) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += "w" + std::to_string(i) + " ";
  Scanner scanner(source);
  for (std::uint64_t depth : {0u, 1u, 6u, 12u}) {
    const Token& first = scanner.peekToken(0);
    const std::string expected = first.value;
    scanner.skip();
    scanner.peekToken(depth);
    scanner.skip();
    scanner.peekToken(depth + 3);
    EXPECT_EQ(first.value, expected) << depth;
  }
}

TEST(Scanner, ErrorAtLookaheadTokenUsesItsOwnLine) {
  Scanner scanner("a\n   b");
  scanner.next();
  auto b = scanner.lookahead(0);
  auto error = scanner.makeErrorAtToken(*b, "x");
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.column, 4);
  EXPECT_EQ(error.index, 5);
}

TEST(Scanner, InvalidEncoding) {
  for (const std::string& source : {std::string("a\xFF"), std::string("\xC3"), std::string("\xED\xA0\x80"),
                                    std::string("\xC0\xAF"), std::string("\xF4\x90\x80\x80")}) {
    try {
      Scanner scanner(source);
      ADD_FAILURE() << "accepted";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.message, "Invalid file encoding. 'UTF-8' is expected");
      EXPECT_EQ(e.index, -1);
      EXPECT_EQ(e.line, -1);
      EXPECT_EQ(e.column, -1);
    }
  }
  // A byte-order mark is white space.
  EXPECT_EQ(values("\xEF\xBB\xBFx"), std::vector<std::string>{"x"});
}

TEST(Scanner, HeldTokensSurviveLaterScanning) {
  // Tokens that leave the buffer are refilled once nobody holds them: one that is still held
  // must keep its contents while many more are scanned, also across mode switches.
  std::string source = "first";
  for (int i = 0; i < 300; ++i) source += " x" + std::to_string(i) + " , \"s\" ";
  Scanner scanner(source);
  const TokenPtr first = scanner.next();
  const TokenPtr lookedAt = scanner.lookahead(1);
  std::vector<TokenPtr> kept;
  for (int i = 0; i < 900; ++i) {
    auto mode = scanner.setTypeMode(i % 3 == 0);
    TokenPtr token = scanner.next();
    if (i % 7 == 0) kept.push_back(token);
  }
  EXPECT_EQ(first->value, "first");
  EXPECT_EQ(first->type, TokenType::Identifier);
  EXPECT_EQ(first->start.index, 0u);
  EXPECT_EQ(lookedAt->value, ",");
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const int i = static_cast<int>(k) * 7;
    const std::string expected = i % 3 == 0 ? "x" + std::to_string(i / 3) : i % 3 == 1 ? "," : "s";
    EXPECT_EQ(kept[k]->value, expected) << i;
  }
}

// The lookahead buffer wraps round a ring that grows when it is read deeper than ever before:
// a token read far ahead, from wherever the buffer starts in the ring, is the one a plain scan
// reads, also when the ring grows while its start is in the middle, and after a mode switch
// dropped the buffer's tail.
TEST(Scanner, FarLookaheadAcrossTheRingWrap) {
  std::string source;
  for (int i = 0; i < 150; ++i) source += "w" + std::to_string(i) + (i % 5 == 4 ? " >>= " : " . ");
  const std::vector<TokenPtr> expected = scanAll(source);
  struct Case {
    std::size_t depth;   // how far ahead the first look reads
    std::size_t deeper;  // and how much further each next one
  };
  for (const Case c : {Case{1, 0}, Case{15, 0}, Case{16, 0}, Case{17, 0}, Case{40, 0}, Case{3, 5}, Case{10, 13}}) {
    Scanner scanner(source);
    std::size_t at = 0;
    for (std::size_t round = 0;; ++round) {
      const std::size_t depth = c.depth + round * c.deeper;
      if (at + depth >= expected.size()) break;
      const Token& ahead = scanner.peekToken(depth);
      ASSERT_EQ(ahead.value, expected[at + depth]->value) << c.depth << "+" << c.deeper << " at " << at;
      EXPECT_EQ(ahead.start.index, expected[at + depth]->start.index) << c.depth << "+" << c.deeper << " at " << at;
      EXPECT_EQ(ahead.line, expected[at + depth]->line) << c.depth << "+" << c.deeper << " at " << at;
      // Drops the buffer from its first ">>=" on, which type mode would read otherwise.
      if (round % 2 == 1) scanner.setTypeMode(true).release();
      // Steps of three move the buffer's start round the ring.
      for (int k = 0; k < 3 && at < expected.size(); ++k, ++at) {
        EXPECT_EQ(scanner.next()->start.index, expected[at]->start.index) << c.depth << "+" << c.deeper << " at " << at;
      }
    }
  }
}

// Skipping to the next node start takes a short way when that token is buffered already; it
// must land where a skip over the text itself would, lines and line starts included.
TEST(Scanner, SkipBeforeBufferedTokenMatchesSkipOverText) {
  struct Case {
    const char* source;
    bool keepDocComments;
  };
  const Case cases[] = {
      {"a   b", false},
      {"a\n\t\tb", false},
      {"a\r\n  b", false},
      {"a\rb", false},
      {"a // note\n  b", false},
      {"a /* one\n two\r\n */ b", false},
      {"a\n<!-- old\nb", false},
      {"a \xE2\x80\xA8 b", false},
      {"a\n  /** doc */ b", true},
      {"a\n  /** doc\n more */ b", true},
      {"a\n  /** doc */ b", false},
      {"a\n\n", false},
  };
  for (const Case& c : cases) {
    Scanner buffered(c.source);
    Scanner plain(c.source);
    auto docsBuffered = buffered.setKeepDocComments(c.keepDocComments);
    auto docsPlain = plain.setKeepDocComments(c.keepDocComments);
    buffered.next();
    plain.next();
    const TokenPtr ahead = buffered.lookahead(0);
    buffered.skipComment();
    plain.skipComment();
    EXPECT_EQ(buffered.index(), plain.index()) << c.source;
    EXPECT_EQ(buffered.line(), plain.line()) << c.source;
    EXPECT_EQ(buffered.lineStart(), plain.lineStart()) << c.source;
    EXPECT_EQ(buffered.index(), ahead->start.index) << c.source;
    // What follows reads the same either way.
    const TokenPtr fromBuffered = buffered.next();
    const TokenPtr fromPlain = plain.next();
    EXPECT_EQ(fromBuffered->value, fromPlain->value) << c.source;
    EXPECT_EQ(fromBuffered->raw, fromPlain->raw) << c.source;
    EXPECT_EQ(buffered.line(), plain.line()) << c.source;
  }
}

// A token skipped unread moves the scanner exactly as one handed out.
TEST(Scanner, SkipMovesLikeNext) {
  const char* const source = "alpha /* x\n */ beta\n  gamma(1, 2)";
  Scanner skipping(source);
  Scanner reading(source);
  skipping.lookahead(3);
  while (true) {
    const bool atEnd = reading.lookahead(0)->type == TokenType::EndOfInput;
    skipping.skip();
    reading.next();
    EXPECT_EQ(skipping.index(), reading.index());
    EXPECT_EQ(skipping.line(), reading.line());
    EXPECT_EQ(skipping.lineStart(), reading.lineStart());
    if (atEnd) break;
  }
}

TEST(Scanner, SaveAndRestoreState) {
  Scanner scanner("a b c");
  scanner.next();
  auto saved = scanner.saveState();
  scanner.next();
  scanner.next();
  scanner.restoreState(saved);
  EXPECT_EQ(scanner.next()->value, "b");
}

}  // namespace
}  // namespace kelv::parser
