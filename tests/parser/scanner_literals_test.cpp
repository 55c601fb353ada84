/*
 * Checks how Scanner turns numbers, strings, backtick literals and regular expressions into
 * tokens, and which ParseError a malformed one raises. Tables of sources go through two helpers:
 * single() where the text must scan as one token, errorText() where it must fail. Tests that look
 * at positions or at several tokens drive a Scanner directly. The functions that normalise
 * multi-line text are also called on their own.
 */
#include <gtest/gtest.h>

#include "parser/multi_line_text.h"
#include "parser/scanner.h"

namespace kelv::parser {
namespace {

// The second next() must give the end of input, so a literal that scans as two tokens fails here.
// The token is read after the local Scanner is gone, so a TokenPtr has to keep its contents alive
// by itself.
TokenPtr single(const std::string& source) {
  Scanner scanner(source);
  auto token = scanner.next();
  EXPECT_EQ(scanner.next()->type, TokenType::EndOfInput) << source;
  return token;
}

std::string errorText(const std::string& source) {
  try {
    Scanner scanner(source);
    while (scanner.next()->type != TokenType::EndOfInput) {
    }
  } catch (const ParseError& e) {
    return e.text();
  }
  return "<no error>";
}

TEST(NumericLiterals, Accepted) {
  struct Case {
    const char* source;
    const char* number;
    const char* suffix;
  };
  // The number is the value rewritten in decimal: 0x1F is 16 + 15 = 31 and 017 is 8 + 7 = 15. The
  // last two rows are both 2^64 - 1, the largest integer accepted in hexadecimal and octal.
  const Case cases[] = {
      {"0", "0", ""},
      {"0.0", "0.0", ""},
      {".5", "0.5", ""},
      {"5.", "5", ""},
      {"1e10", "10000000000.0", ""},
      {"1E+3", "1000.0", ""},
      {"2e-2", "0.02", ""},
      {"0x1F", "31", ""},
      {"0X10", "16", ""},
      {"017", "15", ""},
      {"00", "0", ""},
      {"1.50f", "1.5", "f"},
      {"1L", "1", "L"},
      {"2UL", "2", "UL"},
      {"3.5F", "3.5", "F"},
      {"4d", "4", "d"},
      {"0xFFFFFFFFFFFFFFFF", "18446744073709551615", ""},
      {"01777777777777777777777", "18446744073709551615", ""},
  };
  for (const auto& c : cases) {
    auto token = single(c.source);
    EXPECT_EQ(token->type, TokenType::NumericLiteral) << c.source;
    EXPECT_EQ(token->number, c.number) << c.source;
    EXPECT_EQ(token->suffix, c.suffix) << c.source;
  }
}

TEST(NumericLiterals, Rejected) {
  // A leading 0 makes the number octal, so the 8 in 08 is illegal. The last two rows are both
  // 2^64, one more than the largest value accepted above, and get the range message instead of the
  // ILLEGAL one.
  const std::pair<const char*, const char*> cases[] = {
      {"08", "Unexpected token ILLEGAL"},
      {"1e", "Unexpected token ILLEGAL"},
      {"1e+", "Unexpected token ILLEGAL"},
      {"0x", "Unexpected token ILLEGAL"},
      {"0xG", "Unexpected token ILLEGAL"},
      {"1a", "Unexpected token ILLEGAL"},
      {"1_", "Unexpected token ILLEGAL"},
      {"1u", "Unexpected token ILLEGAL"},
      {"1U", "Unexpected token ILLEGAL"},
      {"1LL", "Unexpected token ILLEGAL"},
      {"1fd", "Unexpected token ILLEGAL"},
      {"0x1L", "Unexpected token ILLEGAL"},
      {"1l", "Illegal integral suffix `l'. Use capitalized `L' suffix instead"},
      {"1ul", "Illegal integral suffix `ul'. Use capitalized `UL' suffix instead"},
      {"1e99999999999", "Unexpected number"},
      {"1e-99999999999", "Unexpected number"},
      {"0x10000000000000000", "Unexpected number"},
      {"02000000000000000000000", "Unexpected number"},
  };
  for (const auto& [source, message] : cases) EXPECT_EQ(errorText(source), message) << source;
}

TEST(NumericLiterals, HugeNumberIsReportedAtTheLiteral) {
  try {
    // The literal has 17 hexadecimal digits, too many for 64 bits. The first line takes indexes 0
    // to 3 and the blanks 4 and 5, so the literal starts at index 6, which is column 3 counted
    // from 1.
    Scanner scanner("x =\n  0x123456789abcdef01");
    while (scanner.next()->type != TokenType::EndOfInput) {
    }
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.message, "Line 2: Unexpected number");
    EXPECT_EQ(e.index, 6);
    EXPECT_EQ(e.column, 3);
  }
}

TEST(StringLiterals, ValuesAndRaw) {
  struct Case {
    const char* source;
    // A std::string, since the value of '\0' is one NUL character, at which a const char* would
    // end.
    std::string value;
    const char* raw;
  };
  // The surrogates D83D and DE00 join into U+1F600, four bytes in UTF-8. An octal escape stops
  // before it passes one byte: \401 reads as \40, a space, and then the digit 1. An escaped line
  // break adds nothing to the value but stays in raw.
  const Case cases[] = {
      {"'abc'", "abc", "'abc'"},
      {"\"a\\nb\\t\\\"\"", "a\nb\t\"", "\"a\\nb\\t\\\"\""},
      {"'\\x41\\u0042'", "AB", "'\\x41\\u0042'"},
      {"'\\ud83d\\ude00'", "\xF0\x9F\x98\x80", "'\\ud83d\\ude00'"},
      {"'\\101'", "A", "'\\101'"},
      {"'\\0'", std::string(1, '\0'), "'\\0'"},
      {"'\\401'", " 1", "'\\401'"},
      {"'\\8'", "8", "'\\8'"},
      {"'a\\\nb'", "ab", "'a\\\nb'"},
      {"\"\"", "", "\"\""},
  };
  for (const auto& c : cases) {
    auto token = single(c.source);
    EXPECT_EQ(token->type, TokenType::StringLiteral) << c.source;
    EXPECT_EQ(token->value, c.value) << c.source;
    EXPECT_EQ(token->raw, c.raw) << c.source;
  }
  // Unlike the raw text of a string, that of a backtick literal leaves out the quotes.
  auto ch = single("`a\\n`");
  EXPECT_EQ(ch->type, TokenType::CharLiteral);
  EXPECT_EQ(ch->value, "a\n");
  EXPECT_EQ(ch->raw, "a\\n");
}

TEST(StringLiterals, LineContinuationCountsLines) {
  Scanner scanner("'a\\\r\nb' x");
  auto s = scanner.next();
  EXPECT_EQ(s->line, 2u);
  EXPECT_EQ(scanner.next()->line, 2u);
}

TEST(StringLiterals, Errors) {
  EXPECT_EQ(errorText("'abc\n'"), "missing terminating ' character");
  EXPECT_EQ(errorText("`a\n`"), "missing terminating ` character");
  EXPECT_EQ(errorText("'abc"), "Unexpected token ILLEGAL");
  EXPECT_EQ(errorText("'\\xZ1'"), "Unexpected token ILLEGAL");
  EXPECT_EQ(errorText("'\\ude00'"), "Invalid UTF-16 code unit `\\uDE00'");
  EXPECT_EQ(errorText("'\\ud83d'"),
            "Invalid UTF-16 surrogate pair. Got high surrogate `\\uD83D'. Low surrogate expected");
  EXPECT_EQ(errorText("'\\ud83d\\u0041'"), "Invalid UTF-16 surrogate pair `\\uD83D' and `\\u0041'");
  // A second escape that has no valid digits is still reported as a bad pair, with FFFFFFFF shown
  // for its code unit.
  EXPECT_EQ(errorText("'\\ud83d\\uZZ'"), "Invalid UTF-16 surrogate pair `\\uD83D' and `\\uFFFFFFFF'");

  // The code unit error stands just after the "u".
  try {
    Scanner("'\\ude00'").next();
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.index, 3);
  }
  // The unterminated-line error stands at the line break.
  try {
    Scanner("'ab\n'").next();
    FAIL();
  } catch (const ParseError& e) {
    EXPECT_EQ(e.index, 3);
    EXPECT_EQ(e.line, 1);
  }
}

TEST(StringLiterals, TripleQuoted) {
  // The blank first and last lines go, and the four blanks before "first" are taken off each line,
  // so "second" keeps two of its six. Here raw is a rebuilt double-quoted literal, not the source
  // text.
  auto token = single("\"\"\"\n    first\n      second\n    \"\"\"");
  EXPECT_EQ(token->type, TokenType::StringLiteral);
  EXPECT_EQ(token->value, "first\n  second");
  EXPECT_EQ(token->raw, "\"first\\n  second\"");
  EXPECT_EQ(token->line, 4u);

  EXPECT_EQ(single("'''  \n \t\n'''")->value, "");
  EXPECT_EQ(single("'''a \"quoted\" ''b'''")->value, "a \"quoted\" ''b");
  // Two quotes at the end of the text are an empty string.
  EXPECT_EQ(single("''")->value, "");
}

TEST(MultiLine, Normalisation) {
  EXPECT_EQ(normalizeMultiLine(""), "");
  EXPECT_EQ(normalizeMultiLine("\r\n  a\r\n    b\r\n  \r\n"), "a\r\n  b");
  EXPECT_EQ(normalizeMultiLine("  a\n b"), "a\n b");  // a line without the prefix is kept
  // The literals are split before b, which would otherwise be read as one more digit of the \xA8
  // escape.
  EXPECT_EQ(normalizeMultiLine("a\xE2\x80\xA8"
                               "b"),
            "a\xE2\x80\xA8"
            "b");
  // The tab is kept as it is, while the quote, the backslash and the line breaks, U+2028 and
  // U+2029 among them, are escaped.
  EXPECT_EQ(toDoubleQuotedLiteral("a\"\\\r\n\t\xE2\x80\xA8\xE2\x80\xA9"), "\"a\\\"\\\\\\r\\n\t\\u2028\\u2029\"");
}

TEST(RegularExpressions, Scan) {
  // Neither the slash inside the class nor the escaped one ends the pattern. The expression starts
  // at index 2, after the blanks, and endIndex 10 is the position just past the flag.
  Scanner scanner("  /[/]\\//g x");
  auto re = scanner.scanRegExp();
  EXPECT_EQ(re->pattern, "[/]\\/");
  EXPECT_EQ(re->flags, "g");
  EXPECT_EQ(re->literal, "/[/]\\//g");
  EXPECT_EQ(re->startIndex, 2u);
  EXPECT_EQ(re->endIndex, 10u);
  EXPECT_EQ(scanner.next()->value, "x");

  // A repeated flag and an unknown one.
  for (const char* bad : {"/a/gg", "/a/x"}) {
    try {
      Scanner(bad).scanRegExp();
      ADD_FAILURE() << bad;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.text(), "Invalid regular expression");
    }
  }
  // A backslash does not carry the expression over a line break.
  for (const char* bad : {"/abc\n/", "/abc", "/a\\\n/"}) {
    try {
      Scanner(bad).scanRegExp();
      ADD_FAILURE() << bad;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.text(), "Invalid regular expression: missing /");
    }
  }
}

}  // namespace
}  // namespace kelv::parser
