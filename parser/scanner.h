#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/parse_error.h"
#include "parser/keyword_table.h"
#include "parser/token.h"

namespace kelv::parser {

class Scanner;

// Restores a scanner mode flag when it ends; a changed flag also drops the tokens that were
// scanned under the other mode.
class FlagGuard {
 public:
  FlagGuard() = default;
  FlagGuard(bool previous, bool* flag, Scanner* scanner) : previous_(previous), flag_(flag), scanner_(scanner) {}
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;
  FlagGuard(FlagGuard&& other) noexcept { *this = std::move(other); }
  FlagGuard& operator=(FlagGuard&& other) noexcept;
  ~FlagGuard() { release(); }

  void release();
  bool active() const { return flag_ != nullptr; }

 private:
  bool previous_ = false;
  bool* flag_ = nullptr;
  Scanner* scanner_ = nullptr;
};

// The lexer of one source file. Positions count UTF-16 code units (`index`); lines count from 1.
class Scanner {
 public:
  struct Position {
    SourceCursor cursor;
    std::uint64_t line = 0;
    std::uint64_t lineStart = 0;
  };

  struct State {
    SourceCursor cursor;
    std::uint64_t line = 0;
    std::uint64_t lineStart = 0;
    bool typeMode = false;

    bool operator==(const State& other) const { return cursor == other.cursor && typeMode == other.typeMode; }
    bool operator!=(const State& other) const { return !(*this == other); }
  };

  // Asks a scanner to read the caller's text in place, which must then outlive the scanner.
  struct BorrowText {};

  // Throws ParseError "Invalid file encoding. 'UTF-8' is expected" (no position) for malformed text.
  explicit Scanner(const std::string& source);
  Scanner(const std::string& source, BorrowText);
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Tokens.
  TokenPtr lookahead(std::uint64_t n) { return TokenPtr(buffered() > n ? slotAt(n) : scanAhead(n)); }
  // The same token by reference, valid while the token stays in the lookahead buffer.
  const Token& peekToken(std::uint64_t n) { return buffered() > n ? slotAt(n).token : scanAhead(n).token; }
  TokenPtr next();
  // Moves past the next token without handing it out.
  void skip();
  // Skips blanks, line breaks and comments. Called at nearly every node start, mostly where a
  // token begins right away: that case returns at once.
  void skipComment() {
    if (beginsToken(current_)) return;
    skipCommentAhead();
  }
  void clearLookahead() { dropBuffered(0); }
  bool tokenOnNewLine(const Token& token) const { return line_ < token.line; }
  std::shared_ptr<RegExpToken> scanRegExp();

  // Positions and states.
  Position position() const { return {cursor_, line_, lineStart_}; }
  State saveState() const { return {cursor_, line_, lineStart_, typeMode_}; }
  void restoreState(const State& state);
  const SourceCursor& cursor() const { return cursor_; }
  std::uint64_t index() const { return cursor_.index; }
  std::uint64_t line() const { return line_; }
  std::uint64_t lineStart() const { return lineStart_; }
  bool hasRemaining() const { return cursor_.remaining > 0; }

  // Modes.
  FlagGuard setTypeMode(bool on);
  FlagGuard setKeepDocComments(bool on);
  bool typeMode() const { return typeMode_; }
  bool keepDocComments() const { return keepDocComments_; }

  // Errors, from already formatted texts.
  ParseError makeErrorAtToken(const Token& token, const std::string& message) const;
  [[noreturn]] void throwErrorAtToken(const Token& token, const std::string& message) const;
  ParseError makeErrorHere(std::int32_t offset, const std::string& message) const;
  [[noreturn]] void throwErrorHere(std::int32_t offset, const std::string& message) const;
  static ParseError makeErrorAtPosition(const Position& position, const std::string& message);

 private:
  friend class FlagGuard;

  void loadSource(const char* begin, const char* end);
  // Any visible ASCII character but '/' and '<' (which may open a comment) starts a token.
  static bool beginsToken(std::uint32_t c) { return c < 0x80 && kBeginsToken[c]; }
  static constexpr std::array<bool, 128> kBeginsToken = [] {
    std::array<bool, 128> begins{};
    for (std::uint32_t c = ' ' + 1; c < 0x80; ++c) begins[c] = c != '/' && c != '<';
    return begins;
  }();
  void skipBlanksAndComments();
  // Tokens on one line mostly stand one space apart: passes such a space, the whole skip then,
  // without the loop of skipBlanksAndComments.
  bool skipOneSpace() {
    if (current_ != ' ' || cursor_.end - cursor_.pos < 2 || !beginsToken(static_cast<unsigned char>(cursor_.pos[1]))) {
      return false;
    }
    ++cursor_.pos;
    ++cursor_.index;
    --cursor_.remaining;
    current_ = static_cast<unsigned char>(*cursor_.pos);
    return true;
  }
  // skipComment where something else than a token begins; out of line, as it is the rare case.
  void skipCommentAhead();
  void moveToStartOf(const Token& token);
  // Drops the buffered tokens that a change of the flag could make scan differently.
  void flagChanged(const bool* flag);
  static void markModeDependence(Token& token);

  // Character level; `current_` is kept up to date (0 at the end).
  std::uint32_t decodeAt(const char* pos) const;
  bool atEnd() const { return cursor_.pos == cursor_.end; }
  std::uint32_t nextChar() {
    if (atEnd()) return 0;
    const std::uint32_t c = current_;
    if (c < 0x80) {
      // One byte, one code point, one UTF-16 unit.
      ++cursor_.pos;
      ++cursor_.index;
      --cursor_.remaining;
      current_ = cursor_.pos == cursor_.end ? 0 : static_cast<unsigned char>(*cursor_.pos);
      if (current_ >= 0x80) current_ = decodeAt(cursor_.pos);
      return c;
    }
    return nextWideChar();
  }
  std::uint32_t nextWideChar();
  // Moves on to `to`, over ASCII characters only.
  void skipAscii(const char* to) {
    const auto n = to - cursor_.pos;
    cursor_.pos = to;
    cursor_.index += static_cast<std::uint64_t>(n);
    cursor_.remaining -= n;
    current_ = to == cursor_.end ? 0 : static_cast<unsigned char>(*to);
    if (current_ >= 0x80) current_ = decodeAt(to);
  }
  std::uint32_t peekChar(std::int64_t n) const;
  void skipChars(std::int64_t n);
  void setCursor(const SourceCursor& cursor);
  // setCursor to where the token ends, whose character the token keeps.
  void moveToEndOf(const Token& token) {
    cursor_ = token.end;
    current_ = token.endChar;
    line_ = token.line;
    lineStart_ = token.lineStart;
  }
  bool startsWith(const char* ascii) const;
  std::string textBetween(const SourceCursor& from, const SourceCursor& to) const;
  // Takes a line terminator already consumed as `c`: a CR takes a following LF, and the line is counted.
  void finishLineBreak(std::uint32_t c);
  void newLine();
  [[noreturn]] void throwIllegal() const;

  // The lookahead buffer: buffered() tokens from ring_[head_] on, wrapping round the ring,
  // whose size is a power of two.
  std::size_t buffered() const { return count_; }
  TokenSlot& slotAt(std::size_t n) const { return *ring_[(head_ + n) & ringMask_]; }
  const Token& lastBuffered() const { return slotAt(count_ - 1).token; }
  // Once per token scanned: inline, with the rare growth of the ring out of line.
  void append(TokenSlot& slot) {
    if (count_ == ring_.size()) growRing();
    slot.buffered = true;
    // The token appended is the last one buffered, so the bound covers every other. A drop
    // leaves the bound as it is: too high then, it costs no more than a walk.
    if (slot.token.changesIntoTypeMode) intoTypeModeBound_ = consumed_ + count_ + 1;
    if (slot.token.changesOutOfTypeMode) outOfTypeModeBound_ = consumed_ + count_ + 1;
    ring_[(head_ + count_) & ringMask_] = &slot;
    ++count_;
  }
  void growRing();
  // Drops all buffered tokens from the n-th on.
  void dropBuffered(std::size_t n);
  // A token leaving the buffer is free to refill unless a TokenPtr holds it.
  void release(TokenSlot& slot);
  // The token to fill next, emptied; it joins the buffer only once its scan succeeded.
  Token& obtainToken() {
    // Never one of the slots let go last: the parser may still read their tokens by reference
    // for a moment (a new slot is made instead).
    while (freeSlots_.size() <= kKeptFreeSlots) addSlot();
    Token& token = freeSlots_.front()->token;
    token.value.clear();
    // Only literals and doc comments fill the other texts, and only after makeToken set
    // their type: a token of another type holds them empty already.
    if (holdsLiteralTexts(token.type)) {
      token.raw.clear();
      token.number.clear();
      token.suffix.clear();
    }
    return token;
  }
  void addSlot();
  static bool holdsLiteralTexts(TokenType type) {
    return type == TokenType::NumericLiteral || type == TokenType::StringLiteral || type == TokenType::CharLiteral ||
           type == TokenType::DocComment;
  }

  TokenSlot& scanAhead(std::uint64_t n);
  // How many tokens a scan reads past the one asked for.
  static constexpr std::size_t kExtraTokens = 5;
  // How many of the slots let go last are left as they are: a token keeps its contents until
  // as many others were let go after it.
  static constexpr std::size_t kKeptFreeSlots = 8;
  static bool mayOpenRegExp(const Token& token) {
    return token.type == TokenType::Punctuator && !token.value.empty() && token.value[0] == '/';
  }
  // Inlined into scanAhead, its one caller: a call per token costs more than it saves in size.
  [[gnu::always_inline]] inline Token& scanToken();
  Token& makeToken(TokenType type, const SourceCursor& start, std::uint64_t startLineStart) {
    Token& token = obtainToken();
    token.type = type;
    token.line = line_;
    token.lineStart = lineStart_;
    token.start = start;
    token.end = cursor_;
    token.endChar = current_;
    token.startLineStart = startLineStart;
    token.startLine = tokenStart_.line;
    token.changesIntoTypeMode = false;
    token.changesOutOfTypeMode = false;
    token.keywordClasses = 0;
    token.scannedFrom = scannedFrom_;
    return token;
  }
  Token& scanPunctuator();
  Token& scanIdentifier();
  std::string getEscapedIdentifier();
  Token& scanDocComment();

  // Literals.
  Token& scanNumericLiteral();
  Token& scanHexLiteral(const SourceCursor& start);
  Token& scanOctalLiteral(const SourceCursor& start);
  std::string scanNumericSuffix();
  Token& scanStringLiteral();
  std::int32_t scanEscapeCodePoint(std::uint32_t prefix);
  std::int32_t scanHexDigits(std::uint32_t prefix);
  void validateRegExpFlags(const std::string& flags) const;
  [[noreturn]] void throwUnexpectedNumber(const Position& start) const;

  std::string ownText_;  // the text, unless borrowed
  SourceCursor cursor_;
  std::uint32_t current_ = 0;
  std::uint64_t line_ = 0;
  std::uint64_t lineStart_ = 0;
  static constexpr std::size_t kFirstRingSize = 16;
  std::vector<TokenSlot*> ring_ = std::vector<TokenSlot*>(kFirstRingSize);
  std::size_t ringMask_ = kFirstRingSize - 1;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  // `consumed_` tokens were skipped so far, and the n-th buffered token counts as number
  // consumed_ + n. No buffered token from number intoTypeModeBound_ (outOfTypeModeBound_) on
  // would scan differently in type mode (out of it): once the parser moved past the last one
  // that would, which is mostly so, a switch walks no token.
  std::uint64_t consumed_ = 0;
  std::uint64_t intoTypeModeBound_ = 0;
  std::uint64_t outOfTypeModeBound_ = 0;
  // Every token ever filled, each allocated once: as many as the deepest lookahead and the
  // tokens held at once need. The free ones are refilled, strings and their storage included.
  std::vector<TokenSlot*> slots_;
  FreeTokenSlots freeSlots_;
  bool typeMode_ = false;
  bool keepDocComments_ = false;
  // The line of the token being scanned and where it begins (for the tokens that span lines);
  // its cursor is the literal scanners' own start.
  struct TokenStartLine {
    std::uint64_t line = 0;
    std::uint64_t lineStart = 0;
  };
  TokenStartLine tokenStart_;
  Position tokenStartAt(const SourceCursor& start) const { return {start, tokenStart_.line, tokenStart_.lineStart}; }
  const char* scannedFrom_ = nullptr;
  const KeywordTable& keywords_ = KeywordTable::instance();
};

}  // namespace kelv::parser
