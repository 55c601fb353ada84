#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelv::parser {

// A position in one scanner's UTF-8 text.
struct SourceCursor {
  const char* pos = nullptr;   // first byte of the current code point
  const char* end = nullptr;   // end of the text
  std::uint64_t index = 0;     // UTF-16 code units before pos
  std::int64_t remaining = 0;  // code points from pos to the end

  bool operator==(const SourceCursor& other) const { return pos == other.pos && end == other.end; }
  bool operator!=(const SourceCursor& other) const { return !(*this == other); }
};

enum class TokenType : std::uint32_t {
  BooleanLiteral = 0,
  // Called EOF elsewhere; that name is a macro of the C library.
  EndOfInput = 1,
  Identifier = 2,
  Keyword = 3,
  NullLiteral = 4,
  UndefinedLiteral = 5,
  NumericLiteral = 6,
  Punctuator = 7,
  StringLiteral = 8,
  CharLiteral = 9,
  DocComment = 10,
};

// A text a token is compared with. Built from a literal, its length is known where it is
// written, so a comparison is a length check and a few byte compares.
struct TokenText {
  template <std::size_t N>
  constexpr TokenText(const char (&literal)[N]) : data(literal), size(N - 1) {}  // NOLINT: implicit on purpose
  static TokenText of(const char* text) { return TokenText(text, std::strlen(text)); }

  const char* data;
  std::size_t size;

 private:
  constexpr TokenText(const char* text, std::size_t length) : data(text), size(length) {}
};

// Whether a string holds exactly the literal; no strlen, and a length check first.
template <std::size_t N>
inline bool textIs(const std::string& text, const char (&literal)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

struct Token {
  TokenType type = TokenType::BooleanLiteral;
  // Whether the scanner in type mode, or out of it, could read this text differently (only
  // punctuators can): a switch of mode drops the buffered tokens from the first such one on.
  bool changesIntoTypeMode = false;
  bool changesOutOfTypeMode = false;
  // The KeywordClass bits of a keyword; 0 for every other token.
  std::uint8_t keywordClasses = 0;
  std::string raw;              // source form of strings, chars and doc comments
  std::string value;            // the word, operator text or processed string value
  std::string number;           // canonical decimal text of a number
  std::string suffix;           // "", "d", "D", "f", "F", "L" or "UL"
  std::uint64_t line = 0;       // line of the token's last character
  std::uint64_t lineStart = 0;  // index at which that line begins
  SourceCursor start;
  SourceCursor end;
  // The code point at `end` (0 at the end of the text): the scanner moves there without decoding.
  std::uint32_t endChar = 0;
  // The index at which the line of the token's first character begins: error columns are
  // counted from it, also for tokens that span lines.
  std::uint64_t startLineStart = 0;
  // The line of the token's first character, and where the scan that found the token began
  // (before the blanks and comments in front of it).
  std::uint64_t startLine = 0;
  const char* scannedFrom = nullptr;

  bool is(TokenType t, TokenText text) const {
    return type == t && value.size() == text.size && std::memcmp(value.data(), text.data, text.size) == 0;
  }
  bool isPunctuator(TokenText text) const { return is(TokenType::Punctuator, text); }
  bool isKeyword(TokenText text) const { return is(TokenType::Keyword, text); }
  // A keyword of one of the classes (KeywordClass bits).
  bool isKeywordOf(std::uint8_t classes) const { return type == TokenType::Keyword && (keywordClasses & classes) != 0; }
  // A word that may stand where a name is read: identifiers, keywords and the word literals.
  bool isNameWord() const {
    return type == TokenType::BooleanLiteral || type == TokenType::Identifier || type == TokenType::Keyword ||
           type == TokenType::NullLiteral || type == TokenType::UndefinedLiteral;
  }
};

struct TokenSlot;

// The slots free to refill, oldest first: one just let go is refilled last, so that a token
// read by reference a moment before keeps its contents as long as it can.
class FreeTokenSlots {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  TokenSlot* front() const { return ring_[head_]; }
  void pop() {
    head_ = (head_ + 1) & (ring_.size() - 1);
    --count_;
  }
  // Never allocates: room was made beforehand.
  void push(TokenSlot* slot) {
    ring_[(head_ + count_) & (ring_.size() - 1)] = slot;
    ++count_;
  }
  // A slot nobody ever read goes first: the slots let go keep their tokens the longer.
  void pushFront(TokenSlot* slot) {
    head_ = (head_ + ring_.size() - 1) & (ring_.size() - 1);
    ring_[head_] = slot;
    ++count_;
  }
  // Makes room for n slots at once (the ring's size stays a power of two).
  void reserve(std::size_t n) {
    if (n <= ring_.size()) return;
    std::size_t size = ring_.empty() ? 16 : ring_.size();
    while (size < n) size *= 2;
    std::vector<TokenSlot*> larger(size);
    for (std::size_t i = 0; i < count_; ++i) larger[i] = ring_[(head_ + i) & (ring_.size() - 1)];
    ring_ = std::move(larger);
    head_ = 0;
  }

 private:
  std::vector<TokenSlot*> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// A token in the scanner's storage. Filled in place and refilled once it left the lookahead
// buffer, unless a TokenPtr still holds it: then it waits until the last one lets go.
struct TokenSlot {
  Token token;
  std::uint32_t holders = 0;
  bool buffered = false;
  // Where it goes when nothing keeps it; none once its scanner is gone, and then the last
  // holder deletes it.
  FreeTokenSlots* freeSlots = nullptr;
};

// A token handed out by the scanner, valid as long as the handle lives, also past the
// scanner. Holding is a plain count in the slot, not a shared control block.
class TokenPtr {
 public:
  TokenPtr() = default;
  explicit TokenPtr(TokenSlot& slot) : slot_(&slot) { ++slot.holders; }
  TokenPtr(const TokenPtr& other) : slot_(other.slot_) {
    if (slot_) ++slot_->holders;
  }
  TokenPtr(TokenPtr&& other) noexcept : slot_(other.slot_) { other.slot_ = nullptr; }
  TokenPtr& operator=(const TokenPtr& other) {
    if (other.slot_) ++other.slot_->holders;
    reset();
    slot_ = other.slot_;
    return *this;
  }
  TokenPtr& operator=(TokenPtr&& other) noexcept {
    if (this != &other) {
      reset();
      slot_ = other.slot_;
      other.slot_ = nullptr;
    }
    return *this;
  }
  ~TokenPtr() { reset(); }

  void reset() {
    if (!slot_) return;
    if (--slot_->holders == 0 && !slot_->buffered) {
      if (slot_->freeSlots) {
        slot_->freeSlots->push(slot_);
      } else {
        delete slot_;
      }
    }
    slot_ = nullptr;
  }
  explicit operator bool() const { return slot_ != nullptr; }
  const Token& operator*() const { return slot_->token; }
  const Token* operator->() const { return &slot_->token; }
  // The same token, not merely an equal one.
  bool operator==(const TokenPtr& other) const { return slot_ == other.slot_; }
  bool operator!=(const TokenPtr& other) const { return slot_ != other.slot_; }

 private:
  TokenSlot* slot_ = nullptr;
};

// A regular expression, scanned on the parser's request where an operand may start.
struct RegExpToken {
  std::string literal;  // "/", pattern, "/", flags
  std::string pattern;
  std::string flags;
  std::uint64_t startIndex = 0;
  std::uint64_t endIndex = 0;
};

}  // namespace kelv::parser
