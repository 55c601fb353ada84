#include "parser/scanner.h"

#include <utf8.h>
#include <array>
#include <cstring>

#include "parser/ast/keywords.h"
#include "parser/char_classes.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/keyword_table.h"

namespace kelv::parser {

FlagGuard& FlagGuard::operator=(FlagGuard&& other) noexcept {
  if (this != &other) {
    release();
    previous_ = other.previous_;
    flag_ = other.flag_;
    scanner_ = other.scanner_;
    other.flag_ = nullptr;
    other.scanner_ = nullptr;
  }
  return *this;
}

void FlagGuard::release() {
  if (!flag_) return;
  const bool changed = *flag_ != previous_;
  *flag_ = previous_;
  if (changed && scanner_) scanner_->flagChanged(flag_);
  flag_ = nullptr;
  scanner_ = nullptr;
}

Scanner::Scanner(const std::string& source) : ownText_(source) {
  loadSource(ownText_.data(), ownText_.data() + ownText_.size());
}

Scanner::Scanner(const std::string& source, BorrowText) { loadSource(source.data(), source.data() + source.size()); }

Scanner::~Scanner() {
  // A token still held outlives the scanner: its last holder deletes it.
  for (TokenSlot* slot : slots_) {
    if (slot->holders == 0) {
      delete slot;
    } else {
      slot->buffered = false;
      slot->freeSlots = nullptr;
    }
  }
}

void Scanner::loadSource(const char* begin, const char* end) {
  // Source text is mostly ASCII: skip that part eight bytes at a time, then validate and count
  // the rest.
  const char* p = begin;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word & kHighBits) break;
    p += 8;
  }
  while (p != end && static_cast<unsigned char>(*p) < 0x80) ++p;
  std::int64_t count = p - begin;
  if (p != end) {
    if (utf8::find_invalid(p, end) != end) throw ParseError(messages::kInvalidEncoding, -1, -1, -1);
    for (; p != end; ++p) {
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++count;
    }
  }
  cursor_ = SourceCursor{begin, end, 0, count};
  current_ = decodeAt(cursor_.pos);
  line_ = begin == end ? 0 : 1;
  lineStart_ = 0;
}

// ---- characters ----------------------------------------------------------------------------

std::uint32_t Scanner::decodeAt(const char* pos) const {
  if (pos == cursor_.end) return 0;
  const auto byte = static_cast<unsigned char>(*pos);
  if (byte < 0x80) return byte;
  return utf8::unchecked::peek_next(pos);
}

std::uint32_t Scanner::nextWideChar() {
  const std::uint32_t c = current_;
  const auto byte = static_cast<unsigned char>(*cursor_.pos);
  if (byte < 0x80) {
    ++cursor_.pos;
  } else {
    utf8::unchecked::next(cursor_.pos);
  }
  cursor_.index += c > 0xFFFF ? 2 : 1;
  --cursor_.remaining;
  current_ = decodeAt(cursor_.pos);
  return c;
}

std::uint32_t Scanner::peekChar(std::int64_t n) const {
  if (n >= cursor_.remaining) return 0;
  const char* p = cursor_.pos;
  for (std::int64_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(*p) < 0x80) {
      ++p;
    } else {
      utf8::unchecked::next(p);
    }
  }
  return decodeAt(p);
}

void Scanner::skipChars(std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) nextChar();
}

void Scanner::setCursor(const SourceCursor& cursor) {
  cursor_ = cursor;
  current_ = decodeAt(cursor_.pos);
}

bool Scanner::startsWith(const char* ascii) const {
  const std::size_t length = std::strlen(ascii);
  return static_cast<std::size_t>(cursor_.end - cursor_.pos) >= length && std::memcmp(cursor_.pos, ascii, length) == 0;
}

std::string Scanner::textBetween(const SourceCursor& from, const SourceCursor& to) const {
  return std::string(from.pos, to.pos);
}

void Scanner::newLine() {
  ++line_;
  lineStart_ = cursor_.index;
}

void Scanner::finishLineBreak(std::uint32_t c) {
  if (c == 0x0D && current_ == 0x0A && !atEnd()) nextChar();
  newLine();
}

namespace {

// isIdentifierPart over ASCII, without the call.
constexpr std::array<bool, 128> kAsciiIdentifierPart = [] {
  std::array<bool, 128> part{};
  for (int c = 'a'; c <= 'z'; ++c) part[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) part[c] = true;
  for (int c = '0'; c <= '9'; ++c) part[c] = true;
  part['$'] = part['_'] = part['\\'] = true;
  return part;
}();

// The bytes the fast loop of scanIdentifier passes: ASCII identifier parts but the escape.
// A table of all 256 bytes answers with one load, whatever the byte.
constexpr std::array<bool, 256> kPlainIdentifierByte = [] {
  std::array<bool, 256> plain{};
  for (std::size_t c = 0; c < 128; ++c) plain[c] = kAsciiIdentifierPart[c] && c != '\\';
  return plain;
}();

// isIdentifierStart over ASCII, without the call: the parts but the digits.
bool asciiIdentifierStart(std::uint32_t c) { return kAsciiIdentifierPart[c] && (c < '0' || c > '9'); }

// A set of ASCII characters as two bit masks; code points above 127 are never in it.
class AsciiSet {
 public:
  constexpr explicit AsciiSet(const char* members) {
    for (; *members != '\0'; ++members) {
      const auto c = static_cast<unsigned char>(*members);
      bits_[c / 64] |= std::uint64_t{1} << (c % 64);
    }
  }
  constexpr bool contains(std::uint32_t c) const { return c < 128 && ((bits_[c / 64] >> (c % 64)) & 1) != 0; }

 private:
  std::uint64_t bits_[2] = {0, 0};
};

constexpr AsciiSet kSingleCharacterPunctuators("(),.:;[]{}~");
constexpr AsciiSet kTakesEquals("%&*+-/<>?^|");
constexpr AsciiSet kDoubles("+-<>&|");
constexpr AsciiSet kTypeModeDoubles("+-&|");
constexpr AsciiSet kOperatorStarts("<>=!+-*%&|^/?");

}  // namespace

void Scanner::throwIllegal() const { throwErrorHere(0, formatMessage(messages::kUnexpectedToken, "ILLEGAL")); }

// ---- errors --------------------------------------------------------------------------------

ParseError Scanner::makeErrorAtToken(const Token& token, const std::string& message) const {
  const auto index = static_cast<std::int64_t>(token.start.index);
  return ParseError(message, index, static_cast<std::int64_t>(token.line),
                    index - static_cast<std::int64_t>(token.startLineStart) + 1);
}

void Scanner::throwErrorAtToken(const Token& token, const std::string& message) const {
  throw makeErrorAtToken(token, message);
}

ParseError Scanner::makeErrorHere(std::int32_t offset, const std::string& message) const {
  const auto index = static_cast<std::int64_t>(cursor_.index) + offset;
  return ParseError(message, index, static_cast<std::int64_t>(line_),
                    index - static_cast<std::int64_t>(lineStart_) + 1);
}

void Scanner::throwErrorHere(std::int32_t offset, const std::string& message) const {
  throw makeErrorHere(offset, message);
}

ParseError Scanner::makeErrorAtPosition(const Position& position, const std::string& message) {
  const auto index = static_cast<std::int64_t>(position.cursor.index);
  return ParseError(message, index, static_cast<std::int64_t>(position.line),
                    index - static_cast<std::int64_t>(position.lineStart) + 1);
}

// ---- states and modes ----------------------------------------------------------------------

void Scanner::restoreState(const State& state) {
  if (state == saveState()) return;
  setCursor(state.cursor);
  line_ = state.line;
  lineStart_ = state.lineStart;
  typeMode_ = state.typeMode;
  dropBuffered(0);
}

void Scanner::growRing() {
  // A deeper lookahead than ever before: the ring doubles, in order from its head.
  std::vector<TokenSlot*> larger(ring_.size() * 2);
  for (std::size_t i = 0; i < count_; ++i) larger[i] = &slotAt(i);
  ring_ = std::move(larger);
  ringMask_ = ring_.size() - 1;
  head_ = 0;
}

void Scanner::release(TokenSlot& slot) {
  slot.buffered = false;
  if (slot.holders == 0) freeSlots_.push(&slot);
}

void Scanner::dropBuffered(std::size_t n) {
  for (std::size_t i = n; i < count_; ++i) release(slotAt(i));
  if (n < count_) count_ = n;
}

void Scanner::addSlot() {
  auto slot = std::make_unique<TokenSlot>();
  slot->freeSlots = &freeSlots_;
  // Room for every slot at once: a holder letting go never allocates.
  freeSlots_.reserve(slots_.size() + 1);
  slots_.push_back(slot.get());
  freeSlots_.pushFront(slot.release());
}

void Scanner::flagChanged(const bool* flag) {
  if (flag != &typeMode_) {
    dropBuffered(0);
    return;
  }
  // Only punctuators scan differently in the two modes: the buffer stays valid up to the first
  // one that would. Going into type mode these are the combined operators ("==", ">>", "<=",
  // ...); going out of it, a one-character operator that combines with the character after it.
  // Each token knows whether it is such a one (see markModeDependence).
  if ((typeMode_ ? intoTypeModeBound_ : outOfTypeModeBound_) <= consumed_) return;
  std::size_t keep = 0;
  const std::size_t count = buffered();
  if (typeMode_) {
    while (keep < count && !slotAt(keep).token.changesIntoTypeMode) ++keep;
  } else {
    while (keep < count && !slotAt(keep).token.changesOutOfTypeMode) ++keep;
  }
  if (keep < count) dropBuffered(keep);
}

void Scanner::markModeDependence(Token& token) {
  const std::string& v = token.value;
  token.changesIntoTypeMode =
      v.size() >= 2 && (v.back() == '=' || textIs(v, "<<") || textIs(v, ">>") || textIs(v, ">>>"));
  if (v.size() == 1) {
    const char next = token.end.pos != token.end.end ? *token.end.pos : '\0';
    token.changesOutOfTypeMode = (next == '=' && kOperatorStarts.contains(static_cast<unsigned char>(v[0]))) ||
                                 (next == v[0] && (next == '<' || next == '>'));
  } else {
    token.changesOutOfTypeMode = false;
  }
}

FlagGuard Scanner::setTypeMode(bool on) {
  const bool previous = typeMode_;
  if (previous != on) {
    typeMode_ = on;
    flagChanged(&typeMode_);
  }
  return FlagGuard(previous, &typeMode_, this);
}

FlagGuard Scanner::setKeepDocComments(bool on) {
  const bool previous = keepDocComments_;
  if (previous != on) {
    keepDocComments_ = on;
    dropBuffered(0);
  }
  return FlagGuard(previous, &keepDocComments_, this);
}

// ---- tokens --------------------------------------------------------------------------------

TokenSlot& Scanner::scanAhead(std::uint64_t n) {
  if (buffered() > n) return slotAt(n);
  if (buffered() > 0 && lastBuffered().type == TokenType::EndOfInput) return slotAt(count_ - 1);

  // A scan error must leave the scanner where the parser left it.
  struct Restore {
    Scanner& s;
    SourceCursor cursor;
    std::uint32_t current;
    std::uint64_t line, lineStart;
    ~Restore() {
      s.cursor_ = cursor;
      s.current_ = current;
      s.line_ = line;
      s.lineStart_ = lineStart;
    }
  } restore{*this, cursor_, current_, line_, lineStart_};
  if (buffered() > 0) moveToEndOf(lastBuffered());

  // The token filled is the first free one, taken from the free list only once it is whole.
  const Token* token;
  do {
    token = &scanToken();
    TokenSlot& slot = *freeSlots_.front();
    freeSlots_.pop();
    append(slot);
  } while (token->type != TokenType::EndOfInput && buffered() <= n);
  // A few tokens more while here: a call per token costs more than the scan of most tokens.
  // The parser reads them next as a rule, and a change of mode drops the ones that would scan
  // differently. Not past a token where a regular expression may begin, which the parser
  // reads by itself; and a text that does not scan is left for the scan that asks for it, to
  // report it then.
  while (token->type != TokenType::EndOfInput && buffered() <= n + kExtraTokens && !mayOpenRegExp(*token)) {
    try {
      token = &scanToken();
    } catch (const ParseError&) {
      break;
    }
    TokenSlot& slot = *freeSlots_.front();
    freeSlots_.pop();
    append(slot);
  }
  return buffered() > n ? slotAt(n) : slotAt(count_ - 1);
}

TokenPtr Scanner::next() {
  TokenPtr token = lookahead(0);
  skip();
  return token;
}

void Scanner::skip() {
  TokenSlot& slot = buffered() > 0 ? slotAt(0) : scanAhead(0);
  moveToEndOf(slot.token);
  release(slot);
  head_ = (head_ + 1) & ringMask_;
  --count_;
  ++consumed_;
}

Token& Scanner::scanToken() {
  scannedFrom_ = cursor_.pos;
  if (!beginsToken(current_) && !skipOneSpace()) skipBlanksAndComments();
  tokenStart_.line = line_;
  tokenStart_.lineStart = lineStart_;
  if (atEnd()) return makeToken(TokenType::EndOfInput, cursor_, lineStart_);
  const std::uint32_t c = current_;
  // Brackets, commas and semicolons are a third of all tokens: one character, the same in
  // both modes, made here without the general punctuator scan.
  if (c != '.' && kSingleCharacterPunctuators.contains(c)) {
    const SourceCursor start = cursor_;
    skipAscii(start.pos + 1);
    Token& token = makeToken(TokenType::Punctuator, start, tokenStart_.lineStart);
    token.value.push_back(static_cast<char>(c));
    return token;
  }
  if (c == '"' || c == '\'' || c == '`') return scanStringLiteral();
  if (keepDocComments_ && c == '/' && peekChar(1) == '*' && peekChar(2) == '*' && peekChar(3) != '/') {
    return scanDocComment();
  }
  if (c < 0x80 ? asciiIdentifierStart(c) : isIdentifierStart(static_cast<std::int32_t>(c))) return scanIdentifier();
  if (c == '.') {
    return isDecimalDigit(static_cast<std::int32_t>(peekChar(1))) ? scanNumericLiteral() : scanPunctuator();
  }
  if (isDecimalDigit(static_cast<std::int32_t>(c))) return scanNumericLiteral();
  return scanPunctuator();
}

void Scanner::skipCommentAhead() {
  if (skipOneSpace()) return;
  // The next token was scanned from here already: its start is where the skip ends.
  if (buffered() > 0 && slotAt(0).token.scannedFrom == cursor_.pos) {
    moveToStartOf(slotAt(0).token);
    return;
  }
  skipBlanksAndComments();
}

void Scanner::moveToStartOf(const Token& token) {
  setCursor(token.start);
  line_ = token.startLine;
  lineStart_ = token.startLineStart;
}

void Scanner::skipBlanksAndComments() {
  bool inLine = false;
  bool inBlock = false;
  while (!atEnd()) {
    const std::uint32_t c = current_;
    // Indentation, line feeds and plain comment text take the short ways.
    if (!inLine && !inBlock) {
      if (beginsToken(c)) return;
      if (c == ' ' || c == '\t') {
        // Indentation comes in runs: passed in one step.
        const char* p = cursor_.pos + 1;
        constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL;
        while (cursor_.end - p >= 8) {
          std::uint64_t word;
          std::memcpy(&word, p, sizeof word);
          if (word != kEightSpaces) break;
          p += 8;
        }
        while (p != cursor_.end && (*p == ' ' || *p == '\t')) ++p;
        skipAscii(p);
        continue;
      }
      if (c == '\n') {
        nextChar();
        newLine();
        continue;
      }
    } else if (c < 0x80 && c != '\n' && c != '\r' && c != '*') {
      nextChar();
      if (inBlock && atEnd()) throwIllegal();
      continue;
    }
    if (inLine) {
      nextChar();
      if (isLineTerminator(static_cast<std::int32_t>(c))) {
        finishLineBreak(c);
        inLine = false;
      }
    } else if (inBlock) {
      if (isLineTerminator(static_cast<std::int32_t>(c))) {
        nextChar();
        finishLineBreak(c);
        if (atEnd()) throwIllegal();
      } else {
        nextChar();
        if (atEnd()) throwIllegal();
        if (c == '*' && current_ == '/') {
          nextChar();
          inBlock = false;
        }
      }
    } else if (c == '/') {
      const std::uint32_t c2 = peekChar(1);
      if (c2 == '/') {
        skipChars(2);
        inLine = true;
      } else if (c2 == '*') {
        if (keepDocComments_ && peekChar(2) == '*' && peekChar(3) != '/') return;
        skipChars(2);
        inBlock = true;
        if (atEnd()) throwIllegal();
      } else {
        return;
      }
    } else if (c == '<') {
      if (!startsWith("<!--")) return;
      skipChars(4);
      inLine = true;
    } else if (isWhiteSpace(static_cast<std::int32_t>(c))) {
      nextChar();
    } else if (isLineTerminator(static_cast<std::int32_t>(c))) {
      nextChar();
      finishLineBreak(c);
    } else {
      return;
    }
  }
}

Token& Scanner::scanIdentifier() {
  const SourceCursor start = cursor_;
  bool escaped = current_ == '\\';
  if (!escaped) {
    nextChar();
    // Most words are ASCII to their end: their letters are passed in one step.
    const char* p = cursor_.pos;
    while (p != cursor_.end && kPlainIdentifierByte[static_cast<unsigned char>(*p)]) ++p;
    skipAscii(p);
    while (!atEnd()) {
      const std::uint32_t c = current_;
      if (c < 0x80 ? !kAsciiIdentifierPart[c] : !isIdentifierPart(static_cast<std::int32_t>(c))) break;
      if (c == '\\') {
        escaped = true;
        setCursor(start);
        break;
      }
      nextChar();
    }
  }
  // The word goes straight into the token's text, whose storage a recycled token keeps.
  Token& token = makeToken(TokenType::Identifier, start, tokenStart_.lineStart);
  std::string& name = token.value;
  if (escaped) {
    name = getEscapedIdentifier();
    token.end = cursor_;
    token.endChar = current_;
    token.line = line_;
    token.lineStart = lineStart_;
  } else {
    // Appended to the emptied text: cheaper than the general replace behind assign.
    name.append(start.pos, static_cast<std::size_t>(cursor_.pos - start.pos));
  }
  if (name.size() > 1) {
    const std::uint8_t classes = keywords_.classesOf(name.data(), name.size());
    if (classes != 0) {
      token.type = TokenType::Keyword;
      token.keywordClasses = classes;
    } else if (textIs(name, "null")) {
      token.type = TokenType::NullLiteral;
    } else if (textIs(name, "undefined")) {
      token.type = TokenType::UndefinedLiteral;
    } else if (textIs(name, "true") || textIs(name, "false")) {
      token.type = TokenType::BooleanLiteral;
    }
  }
  return token;
}

std::string Scanner::getEscapedIdentifier() {
  std::string name;
  const std::uint32_t first = nextChar();
  if (first == '\\') {
    if (current_ != 'u') throwIllegal();
    nextChar();
    const std::int32_t c = scanEscapeCodePoint('u');
    if (c < 0 || c == '\\' || !isIdentifierStart(c)) throwIllegal();
    name += codePointToUtf8(c);
  } else {
    name += codePointToUtf8(static_cast<std::int32_t>(first));
  }
  while (!atEnd() && isIdentifierPart(static_cast<std::int32_t>(current_))) {
    const std::uint32_t c = nextChar();
    if (c != '\\') {
      name += codePointToUtf8(static_cast<std::int32_t>(c));
      continue;
    }
    if (current_ != 'u') throwIllegal();
    nextChar();
    const std::int32_t decoded = scanEscapeCodePoint('u');
    if (decoded < 0 || decoded == '\\' || !isIdentifierPart(decoded)) throwIllegal();
    name += codePointToUtf8(decoded);
  }
  return name;
}

Token& Scanner::scanPunctuator() {
  const SourceCursor start = cursor_;
  const std::uint32_t c1 = current_;
  const std::uint32_t c2 = peekChar(1);
  // Every punctuator is ASCII: its characters are passed in one step.
  auto take = [&](std::int64_t length) -> Token& {
    skipAscii(start.pos + length);
    Token& token = makeToken(TokenType::Punctuator, start, tokenStart_.lineStart);
    // One to four characters into an emptied string: appended in place, cheaper than the
    // general replace behind assign.
    std::string& value = token.value;
    for (const char* p = start.pos; p != cursor_.pos; ++p) value.push_back(*p);
    return token;
  };
  auto finish = [&](std::int64_t length) -> Token& {
    Token& token = take(length);
    markModeDependence(token);
    return token;
  };

  if (c1 == '.' && startsWith("...")) return finish(3);
  // None of these combines with a next character in either mode: makeToken's marks stand.
  if (kSingleCharacterPunctuators.contains(c1)) return take(1);

  const auto pairOf3b = [&]() -> int {
    if (c1 == '+' && c2 == '?') return 2;
    if (c1 == '?' && (c2 == '.' || c2 == '+' || c2 == '?')) return 2;
    return 0;
  };

  if (!typeMode_) {
    if (c2 == '=') {
      if (c1 == '!' || c1 == '=') return finish(peekChar(2) == '=' ? 3 : 2);
      if (kTakesEquals.contains(c1)) return finish(2);
    }
    if (pairOf3b()) return finish(2);
    if (startsWith(">>>=")) return finish(4);
    if (startsWith(">>>")) return finish(3);
    if (startsWith("<<=") || startsWith(">>=")) return finish(3);
    if (c2 == c1 && kDoubles.contains(c1)) return finish(2);
  } else {
    if (c2 == c1 && kTypeModeDoubles.contains(c1)) return finish(2);
    if (pairOf3b()) return finish(2);
  }
  if (kOperatorStarts.contains(c1)) return finish(1);
  throwIllegal();
}

Token& Scanner::scanDocComment() {
  const SourceCursor start = cursor_;
  std::string text = "/**";
  skipChars(3);
  while (true) {
    if (atEnd()) throwIllegal();
    const std::uint32_t c = nextChar();
    text += codePointToUtf8(static_cast<std::int32_t>(c));
    if (isLineTerminator(static_cast<std::int32_t>(c))) {
      if (c == 0x0D && current_ == 0x0A && !atEnd()) text += static_cast<char>(nextChar());
      newLine();
    } else if (c == '*' && current_ == '/') {
      text += static_cast<char>(nextChar());
      break;
    }
  }
  Token& token = makeToken(TokenType::DocComment, start, tokenStart_.lineStart);
  token.raw = std::move(text);
  return token;
}

}  // namespace kelv::parser
