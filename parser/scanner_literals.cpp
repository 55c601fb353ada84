// Numbers, strings, characters and regular expressions.
#include <cstdint>

#include "common/string_utils.h"
#include "parser/char_classes.h"
#include "parser/message_format.h"
#include "parser/messages.h"
#include "parser/multi_line_text.h"
#include "parser/numeric_text.h"
#include "parser/scanner.h"

namespace kelv::parser {

namespace {

// Reads number, string, backquoted and regular expression literals character by character from the
// scanner's cursor. A token scanner keeps the cursor it began at, consumes the literal with
// nextChar and calls makeToken last, because makeToken takes the token's end and line from the
// scanner's state at that moment. Hex and octal numbers are handed on from scanNumericLiteral with
// their prefix already consumed, hence the start they are passed. Malformed input leaves by
// exception. Regular expressions become a separate shared token and clear the lookahead buffer.
std::int32_t asInt(std::uint32_t c) { return static_cast<std::int32_t>(c); }

std::string hex4(std::int32_t value) { return common::toHexString(static_cast<std::uint32_t>(value), 4); }

}  // namespace

void Scanner::throwUnexpectedNumber(const Position& start) const {
  throw makeErrorAtPosition(start, messages::kUnexpectedNumber);
}

// ---- numbers -------------------------------------------------------------------------------

Token& Scanner::scanNumericLiteral() {
  const SourceCursor start = cursor_;
  // Kept for the error thrown after the whole number has been read, which then points at its first
  // character.
  const Position startPosition = tokenStartAt(start);
  std::string n;
  if (current_ != '.') {
    const std::uint32_t first = nextChar();
    n += static_cast<char>(first);
    // After a leading zero, 0x goes to the hex scanner, 017 to the octal one and 08 is illegal;
    // plain 0, 0.5 and 0e1 carry on below as decimals.
    if (first == '0') {
      if (current_ == 'x' || current_ == 'X') {
        nextChar();
        return scanHexLiteral(start);
      }
      if (isOctalDigit(asInt(current_))) return scanOctalLiteral(start);
      if (current_ == '8' || current_ == '9') throwIllegal();
    }
    while (isDecimalDigit(asInt(current_))) n += static_cast<char>(nextChar());
  }
  // Digits after the point are optional, so "1." passes, and ".5" arrives here with n still empty.
  if (current_ == '.') {
    n += static_cast<char>(nextChar());
    while (isDecimalDigit(asInt(current_))) n += static_cast<char>(nextChar());
  }
  if (current_ == 'e' || current_ == 'E') {
    n += static_cast<char>(nextChar());
    if (current_ == '+' || current_ == '-') n += static_cast<char>(nextChar());
    // An exponent needs at least one digit: "1e+" is illegal.
    if (!isDecimalDigit(asInt(current_))) throwIllegal();
    while (isDecimalDigit(asInt(current_))) n += static_cast<char>(nextChar());
  }
  std::string suffix = scanNumericSuffix();
  // Checked after the suffix, so 10L passes while 10Lx is rejected instead of splitting into a
  // number and a name.
  if (isIdentifierStart(asInt(current_))) throwIllegal();

  auto number = normalizeNumericText(n);
  if (!number) throwUnexpectedNumber(startPosition);
  Token& token = makeToken(TokenType::NumericLiteral, start, startPosition.lineStart);
  token.number = std::move(*number);
  token.suffix = std::move(suffix);
  return token;
}

// Returns the suffix as text, or an empty string if there is none. U counts only together with L;
// a lowercase l or ul gets a message naming the uppercase form, thrown before the letter is
// consumed.
std::string Scanner::scanNumericSuffix() {
  const std::uint32_t c = current_;
  if (c == 'd' || c == 'D' || c == 'f' || c == 'F' || c == 'L') {
    nextChar();
    return std::string(1, static_cast<char>(c));
  }
  if (c == 'U') {
    nextChar();
    if (current_ != 'L') throwIllegal();
    nextChar();
    return "UL";
  }
  if (c == 'l') throwErrorHere(0, formatMessage(messages::kIllegalIntegralSuffix, "l", "L"));
  if (c == 'u') {
    if (peekChar(1) == 'l') throwErrorHere(0, formatMessage(messages::kIllegalIntegralSuffix, "ul", "UL"));
    throwIllegal();
  }
  return {};
}

// Expects the cursor just past the x and stores the value as decimal text: 0x1F gives "31". No
// suffix is read, so 0x1FL is illegal, whereas a trailing d or f is simply another digit.
Token& Scanner::scanHexLiteral(const SourceCursor& start) {
  const Position startPosition = tokenStartAt(start);
  if (!isHexDigit(asInt(current_))) throwIllegal();
  std::uint64_t value = 0;
  bool overflow = false;
  while (isHexDigit(asInt(current_))) {
    const std::uint32_t c = nextChar();
    // Setting bit 0x20 lowers a letter's case, so 'F' and 'f' both give 15.
    const std::uint64_t digit = isDecimalDigit(asInt(c)) ? c - '0' : (c | 0x20) - 'a' + 10;
    // Tested before the shift: once any of the top four bits is set, another digit would push it
    // out. Sixteen F digits still fit, a seventeenth does not, and leading zeros cost nothing.
    if (value > (UINT64_MAX >> 4)) overflow = true;
    value = (value << 4) | digit;
  }
  if (isIdentifierStart(asInt(current_))) throwIllegal();
  // No value above 2^64-1 can be represented; reject it rather than wrap around.
  if (overflow) throwUnexpectedNumber(startPosition);
  Token& token = makeToken(TokenType::NumericLiteral, start, startPosition.lineStart);
  token.number = std::to_string(value);
  return token;
}

// The leading zero is already consumed: 017 reads 1 and 7, and 1 * 8 + 7 is stored as "15".
Token& Scanner::scanOctalLiteral(const SourceCursor& start) {
  const Position startPosition = tokenStartAt(start);
  std::uint64_t value = 0;
  bool overflow = false;
  while (isOctalDigit(asInt(current_))) {
    const std::uint32_t c = nextChar();
    if (value > (UINT64_MAX >> 3)) overflow = true;
    value = (value << 3) | (c - '0');
  }
  // An 8 or 9 ends the loop above, so 0178 must be refused here or it would split into two
  // numbers.
  if (isIdentifierStart(asInt(current_)) || isDecimalDigit(asInt(current_))) throwIllegal();
  if (overflow) throwUnexpectedNumber(startPosition);
  Token& token = makeToken(TokenType::NumericLiteral, start, startPosition.lineStart);
  token.number = std::to_string(value);
  return token;
}

// ---- strings and characters ----------------------------------------------------------------

std::int32_t Scanner::scanHexDigits(std::uint32_t prefix) {
  // Four digits follow u, two follow x. If one is missing the result is -1, which no digits can
  // produce, and those already read stay consumed.
  const int count = prefix == 'u' ? 4 : 2;
  std::int32_t value = 0;
  for (int i = 0; i < count; ++i) {
    if (atEnd() || !isHexDigit(asInt(current_))) return -1;
    const std::uint32_t c = nextChar();
    value = value * 16 + static_cast<std::int32_t>(isDecimalDigit(asInt(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// Returns the code point of a u or x escape, passing on the -1 of missing digits for the caller to
// reject. A high surrogate must be followed directly by a second u escape holding a low one: D83D
// and DE00 combine to 1F600. A lone half is an error, placed at the first digit.
std::int32_t Scanner::scanEscapeCodePoint(std::uint32_t prefix) {
  const Position afterPrefix = position();
  const std::int32_t v = scanHexDigits(prefix);
  if (isLowSurrogate(v)) throw makeErrorAtPosition(afterPrefix, formatMessage(messages::kInvalidCodeUnit, hex4(v)));
  if (!isHighSurrogate(v)) return v;
  if (current_ == '\\' && peekChar(1) == 'u') {
    skipChars(2);
    const std::int32_t w = scanHexDigits('u');
    if (isLowSurrogate(w)) return combineSurrogates(v, w);
    throw makeErrorAtPosition(afterPrefix, formatMessage(messages::kInvalidSurrogatePair, hex4(v), hex4(w)));
  }
  throw makeErrorAtPosition(afterPrefix, formatMessage(messages::kMissingLowSurrogate, hex4(v)));
}

Token& Scanner::scanStringLiteral() {
  const SourceCursor start = cursor_;
  const Position startPosition = tokenStartAt(start);
  const std::uint32_t q = nextChar();
  bool triple = false;
  // An empty string also has two quotes in a row, so the third decides. Backquotes have no triple
  // form.
  if (q != '`' && current_ == q && peekChar(1) == q) {
    skipChars(2);
    triple = true;
  }

  std::string value;
  while (true) {
    // At the end nextChar keeps returning 0, so without this check an unclosed string would loop
    // forever.
    if (atEnd()) throwIllegal();
    const std::uint32_t c = nextChar();
    if (c == q) {
      if (!triple) break;
      if (current_ == q && peekChar(1) == q) {
        skipChars(2);
        break;
      }
      // Fewer than three quotes in a row are content of a triple-quoted string.
      value += static_cast<char>(c);
      continue;
    }
    if (c == '\\') {
      const std::uint32_t e = nextChar();
      // An escaped line break adds nothing to the value, but its line is still counted.
      if (isLineTerminator(asInt(e))) {
        finishLineBreak(e);
        continue;
      }
      switch (e) {
        case 'b':
          value += '\b';
          continue;
        case 'f':
          value += '\f';
          continue;
        case 'n':
          value += '\n';
          continue;
        case 'r':
          value += '\r';
          continue;
        case 't':
          value += '\t';
          continue;
        case 'v':
          value += '\v';
          continue;
        case 'u':
        case 'x': {
          const std::int32_t code = scanEscapeCodePoint(e);
          if (code < 0) throwIllegal();
          value += codePointToUtf8(code);
          continue;
        }
        default:
          break;
      }
      if (isOctalDigit(asInt(e))) {
        std::int32_t code = asInt(e) - '0';
        if (isOctalDigit(asInt(current_))) {
          code = code * 8 + asInt(nextChar()) - '0';
          // A third octal digit is taken only after a first digit of 0 to 3, which caps the code
          // at 255: \101 is 65, while \400 is code 32 followed by the character 0.
          if (e <= '3' && isOctalDigit(asInt(current_))) code = code * 8 + asInt(nextChar()) - '0';
        }
        value += codePointToUtf8(code);
        continue;
      }
      // Any other escaped character, such as a quote or backslash, stands for itself.
      value += codePointToUtf8(asInt(e));
      continue;
    }
    if (isLineTerminator(asInt(c))) {
      if (!triple) {
        // The line break is already consumed, hence the offset of -1.
        throwErrorHere(-1, formatMessage(messages::kMissingTerminator, std::string(1, static_cast<char>(q))));
      }
      value += codePointToUtf8(asInt(c));
      // Both characters of a CR LF go into the value, yet they count as one line.
      if (c == 0x0D && current_ == 0x0A && !atEnd()) value += static_cast<char>(nextChar());
      newLine();
      continue;
    }
    value += codePointToUtf8(asInt(c));
  }

  std::string raw = textBetween(start, cursor_);
  TokenType type = TokenType::StringLiteral;
  if (q == '`') {
    type = TokenType::CharLiteral;
    // Drops the two backquotes; escapes stay as written here, while value holds them decoded.
    raw = raw.substr(1, raw.size() - 2);
  } else if (triple) {
    // The order matters: raw is rebuilt from the normalized value and no longer mirrors the source
    // text.
    value = normalizeMultiLine(value);
    raw = toDoubleQuotedLiteral(value);
  }
  Token& token = makeToken(type, start, startPosition.lineStart);
  token.raw = std::move(raw);
  token.value = std::move(value);
  return token;
}

// ---- regular expressions -------------------------------------------------------------------

std::shared_ptr<RegExpToken> Scanner::scanRegExp() {
  skipComment();
  const SourceCursor start = cursor_;
  // The first character is taken unchecked, so the caller must make sure that a slash comes next.
  std::string literal = codePointToUtf8(asInt(nextChar()));
  std::string pattern;
  bool inClass = false;
  while (true) {
    if (atEnd()) throwErrorHere(0, messages::kUnterminatedRegExp);
    const std::uint32_t c = nextChar();
    literal += codePointToUtf8(asInt(c));
    if (c == '\\') {
      if (atEnd()) throwErrorHere(0, messages::kUnterminatedRegExp);
      // Consumed together with its backslash, so an escaped slash does not end the literal and an
      // escaped bracket does not close a class.
      const std::uint32_t escaped = nextChar();
      if (isLineTerminator(asInt(escaped))) throwErrorHere(0, messages::kUnterminatedRegExp);
      literal += codePointToUtf8(asInt(escaped));
    } else if (isLineTerminator(asInt(c))) {
      throwErrorHere(0, messages::kUnterminatedRegExp);
    } else if (inClass) {
      // Inside a class a slash is ordinary: /[/]/ has the pattern [/].
      if (c == ']') inClass = false;
    } else if (c == '/') {
      // Cut out before the flags are appended: "/ab/" has four bytes, and two from offset 1 give
      // "ab".
      pattern = literal.substr(1, literal.size() - 2);
      break;
    } else if (c == '[') {
      inClass = true;
    }
  }

  std::string flags;
  while (!atEnd() && isIdentifierPart(asInt(current_))) {
    const std::uint32_t c = nextChar();
    if (c == '\\') {
      if (current_ == 'u') nextChar();
      throwIllegal();
    }
    const std::string text = codePointToUtf8(asInt(c));
    flags += text;
    literal += text;
  }
  // Tokens still buffered were scanned before this literal was read and would be stale after it.
  clearLookahead();
  validateRegExpFlags(flags);

  auto token = std::make_shared<RegExpToken>();
  token->literal = std::move(literal);
  token->pattern = std::move(pattern);
  token->flags = std::move(flags);
  token->startIndex = start.index;
  token->endIndex = cursor_.index;
  return token;
}

// Accepts g, i, m and y at most once each, in any order; "gg" and "gx" fail, no flags at all pass.
void Scanner::validateRegExpFlags(const std::string& flags) const {
  std::string seen;
  for (char f : flags) {
    const bool known = f == 'g' || f == 'i' || f == 'm' || f == 'y';
    if (!known || seen.find(f) != std::string::npos) throwErrorHere(0, messages::kInvalidRegExp);
    seen += f;
  }
}

}  // namespace kelv::parser
