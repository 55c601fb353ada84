// Lookahead recognizers over buffered tokens (0 no, 1 maybe, 2 surely) and the predicates
// built on them. Nothing here consumes a token.
#include "parser/ast/keywords.h"
#include "parser/parser.h"

namespace kelv::parser {

namespace {

bool isLiteralType(TokenType type) {
  return type == TokenType::BooleanLiteral || type == TokenType::NullLiteral || type == TokenType::UndefinedLiteral ||
         type == TokenType::NumericLiteral || type == TokenType::StringLiteral || type == TokenType::CharLiteral;
}

bool isNameType(TokenType type) {
  return type == TokenType::BooleanLiteral || type == TokenType::Identifier || type == TokenType::Keyword ||
         type == TokenType::NullLiteral || type == TokenType::UndefinedLiteral;
}

// Whether a token after a plain name can carry a type on: a suffix, generic arguments, array
// brackets, a parameter list or a member name. After any other token the recognizers stop at
// the name, so the predicates below can answer without switching the scanner into type mode
// (which drops and rescans buffered tokens). The first character of a punctuator is the same
// in both modes.
bool mayContinueTypeName(const Token& t) {
  if (t.type != TokenType::Punctuator || t.value.empty()) return false;
  switch (t.value[0]) {
    case '?':
    case '+':
    case '<':
    case '[':
    case ']':
    case '(':
    case '.':
      return true;
    default:
      return false;
  }
}

// Restores a parser field when it ends.
template <typename T>
class Restore {
 public:
  Restore(T& field, T value) : field_(field), previous_(field) { field = value; }
  ~Restore() { field_ = previous_; }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& field_;
  T previous_;
};

// Deeply nested types are refused by the parser anyway; the recognizers just answer no.
class LookaheadDepth {
 public:
  explicit LookaheadDepth(std::uint32_t& depth) : depth_(depth) { ++depth_; }
  ~LookaheadDepth() { --depth_; }
  LookaheadDepth(const LookaheadDepth&) = delete;
  LookaheadDepth& operator=(const LookaheadDepth&) = delete;
  bool tooDeep() const { return depth_ > Parser::kMaxLookaheadDepth; }

 private:
  std::uint32_t& depth_;
};

}  // namespace

// ---- recognizers ---------------------------------------------------------------------------

void Parser::QualifiedPrefix::appendTo(std::string& text) const {
  if (outer) outer->appendTo(text);
  text += *part;
  text += '.';
}

int Parser::scanTypeName(LookaheadResult& out, std::uint64_t i, const QualifiedPrefix* prefix) {
  const Token& t = scanner->peekToken(i);
  // The type words are asked first: they are the common ones, and no signedness word is one.
  if (t.isKeywordOf(KeywordTypeName)) {
    out.commit(i + 1);
    return 2;
  }
  if (t.isKeywordOf(KeywordSignedness)) {
    const Token& next = scanner->peekToken(i + 1);
    checkIntegralAfterSignedness(t, next);
    out.commit(i + 2);
    return 2;
  }
  const int code = classifyTypeIdentifier(i, i + 1, prefix);
  if (code != 1 && code != 2) return 0;
  out.commit(i + 1);
  return code;
}

int Parser::classifyTypeIdentifier(std::uint64_t token, std::uint64_t next, const QualifiedPrefix* prefix) {
  const Token& t = scanner->peekToken(token);
  if (t.type != TokenType::Identifier) return 0;
  if (context.mayEndKnownTypeName(t.value)) {
    if (prefix == nullptr) {
      if (context.isKnownTypeName(t.value)) return 2;
    } else {
      std::string name;
      prefix->appendTo(name);
      name += t.value;
      if (context.isKnownTypeName(name)) return 2;
    }
  }
  const Token& n = scanner->peekToken(next);
  if (n.isPunctuator("<") || n.isPunctuator("+")) {
    const int state = lookupChoice(n);
    return state == 0 ? 1 : state;
  }
  return 1;
}

int Parser::scanArrayBrackets(LookaheadResult& out, std::uint64_t i) {
  std::uint64_t j = i;
  std::uint64_t count = 0;
  bool outOfTurn = false;
  while (true) {
    const Token& t = scanner->peekToken(j);
    const bool open = t.isPunctuator("[");
    const bool close = t.isPunctuator("]");
    if (!open && !close) break;
    if (open != (count % 2 == 0)) outOfTurn = true;
    ++count;
    ++j;
  }
  int code = 0;
  if (count == 0) {
    code = 0;
  } else if (count % 2 == 1 || outOfTurn) {
    code = 1;
  } else {
    code = 2;
  }
  if (strictLookahead && code != 2) return 0;
  if (code != 0) out.commit(j);
  return code;
}

int Parser::scanGenericArguments(LookaheadResult& out, std::uint64_t i) {
  if (!atPunctuator("<", i)) return 0;
  LookaheadDepth level(lookaheadDepth);
  if (level.tooDeep()) return 0;
  FlagGuard mode = scanner->setTypeMode(true);
  std::uint64_t j = i + 1;
  LookaheadResult inner(j);
  if (atPunctuator(">", j)) {
    out.adopt(std::move(mode));
    out.commit(j + 1);
    return 1;
  }
  bool surely = false;
  while (true) {
    if (isVarianceWord(j)) ++j;
    const int code = scanType(inner, false, j, nullptr);
    if (code == 0 && strictLookahead) return 0;
    if (code == 2) surely = true;
    if (!atPunctuator(",", j)) break;
    ++j;
  }
  if (atPunctuator(">", j)) {
    ++j;
  } else if (strictLookahead) {
    return 0;
  }
  out.adopt(std::move(mode));
  out.adopt(inner);
  out.commit(j);
  return surely ? 2 : 1;
}

int Parser::scanParameterList(LookaheadResult& out, std::uint64_t i, bool* named) {
  if (!atPunctuator("(", i)) return 0;
  LookaheadDepth level(lookaheadDepth);
  if (level.tooDeep()) return 0;
  std::uint64_t j = i + 1;
  LookaheadResult inner(j);
  if (atPunctuator(")", j)) {
    out.adopt(inner);
    out.commit(j + 1);
    return 1;
  }
  bool surely = false;
  while (true) {
    if (atPunctuator("...", j)) ++j;
    while (isModifierAt(j)) ++j;
    const Token& t = scanner->peekToken(j);
    if (t.type == TokenType::Punctuator || isLiteralType(t.type)) return 0;
    const int code = scanType(inner, false, j, nullptr);
    if (code == 0) return 0;
    if (code == 2) surely = true;
    if (scanner->peekToken(j).type == TokenType::Identifier) {
      ++j;
      if (named) *named = true;
      if (atPunctuator("(", j)) {
        std::uint64_t k = j;
        LookaheadResult nested(k);
        if (scanParameterList(nested, j, nullptr) != 0 && atPunctuator("{", k)) return 0;
      }
    }
    if (!atPunctuator(",", j)) break;
    ++j;
  }
  if (atPunctuator(".", j)) return 0;
  if (strictLookahead && !atPunctuator(")", j)) return 0;
  out.adopt(inner);
  out.commit(j + 1);
  return surely ? 2 : 1;
}

int Parser::scanType(LookaheadResult& out, bool allowBody, std::uint64_t i, const QualifiedPrefix* prefix) {
  LookaheadDepth level(lookaheadDepth);
  if (level.tooDeep()) return 0;
  std::uint64_t j = i;
  LookaheadResult inner(j);
  if (isVarianceWord(j)) ++j;
  const std::uint64_t firstIndex = j;
  const TokenType firstType = scanner->peekToken(j).type;
  if (firstType != TokenType::Identifier && firstType != TokenType::Keyword) return 0;
  const bool firstIsIdentifier = firstType == TokenType::Identifier;

  int code = scanTypeName(inner, j, prefix);
  if (code == 0) return 0;
  // Most names end the type right away: nothing below would read the next token further.
  if (!mayContinueTypeName(scanner->peekToken(j))) {
    out.commit(j);
    return code;
  }
  bool surely = false;

  if (isTypeSuffixAt(j)) {
    if (atPunctuator("+", j) && firstAmbiguousTypeToken == -1) firstAmbiguousTypeToken = static_cast<std::int64_t>(j);
    ++j;
  }
  if (!scanner->typeMode() && code != 2 && atPunctuator("<", j) && firstAmbiguousTypeToken == -1) {
    firstAmbiguousTypeToken = static_cast<std::int64_t>(j);
  }
  scanGenericArguments(inner, j);
  j = skipTypeSuffix(j);
  const auto skipBrackets = [&] {
    while (true) {
      const int brackets = scanArrayBrackets(inner, j);
      if (brackets == 0) break;
      if (brackets == 2) surely = true;
      j = skipTypeSuffix(j);
    }
  };
  skipBrackets();

  while (atPunctuator("(", j)) {
    std::uint64_t k = j;
    LookaheadResult list(k);
    const int params = scanParameterList(list, j, nullptr);
    if (params == 0) return 0;
    if (params == 2) surely = true;
    if (atPunctuator("{", k)) {
      if (!allowBody) return 0;
      break;
    }
    inner.adopt(list);
    j = skipTypeSuffix(k);
    skipBrackets();
    j = skipTypeSuffix(j);
  }

  if (firstIsIdentifier && atPunctuator(".", j)) {
    ++j;
    code = 1;
    // Held while the rest is read: a switch of mode may refill the buffered tokens.
    const TokenPtr first = peek(firstIndex);
    const QualifiedPrefix qualified{prefix, &first->value};
    const int rest = scanType(inner, allowBody, j, &qualified);
    if (rest == 0) return 0;
    if (rest == 2) code = 2;
  }
  j = skipTypeSuffix(j);
  out.adopt(inner);
  out.commit(j);
  return code == 2 || surely ? 2 : 1;
}

int Parser::scanReturnType(LookaheadResult& out, TokenText keyword, std::uint64_t i) {
  const Token& t = scanner->peekToken(i);
  if (t.type == TokenType::Identifier) return scanType(out, true, i, nullptr);
  if (t.type != TokenType::Keyword) return 0;
  if (t.is(TokenType::Keyword, keyword)) {
    out.commit(i + 1);
    return 2;
  }
  return scanType(out, true, i, nullptr);
}

int Parser::scanGenericParameters(LookaheadResult& out, std::uint64_t i) {
  if (!atPunctuator("<", i)) return 0;
  FlagGuard mode = scanner->setTypeMode(true);
  std::uint64_t j = i + 1;
  LookaheadResult inner(j);
  if (atPunctuator(">", j)) {
    out.adopt(std::move(mode));
    out.commit(j + 1);
    return 1;
  }
  int answer = 1;
  while (true) {
    const int code = scanGenericParameter(inner, j);
    if (code == 0) return 0;
    if (code == 2) answer = 2;
    if (!atPunctuator(",", j)) break;
    ++j;
  }
  if (atPunctuator(">", j)) {
    ++j;
  } else if (strictLookahead) {
    return 0;
  }
  out.adopt(std::move(mode));
  out.adopt(inner);
  out.commit(j);
  return answer;
}

int Parser::scanGenericParameter(LookaheadResult& out, std::uint64_t i) {
  if (scanner->peekToken(i).type != TokenType::Identifier) return 0;
  std::uint64_t j = i + 1;
  LookaheadResult inner(j);
  if (!atPunctuator(":", j)) {
    out.commit(j);
    return 1;
  }
  ++j;
  bool surely = false;
  while (true) {
    if (atPunctuator("*", j) || atKeyword("function", j) || atKeyword("enum", j)) {
      ++j;
      surely = true;
    } else {
      const int code = scanType(inner, false, j, nullptr);
      if (code == 0) return 0;
      if (code == 2) surely = true;
    }
    if (!atPunctuator("&&", j)) break;
    ++j;
  }
  out.adopt(inner);
  out.commit(j);
  return surely ? 2 : 1;
}

bool Parser::plainNameRulesOut(std::uint64_t i, bool anyNameAfter) {
  const Token& first = scanner->peekToken(i);
  if (first.type != TokenType::Identifier) return false;
  // The answer is a function of the tokens from here on, which the position and the scanner's
  // modes decide: an entry made at another position or in another mode is made again.
  PlainNameAnswer& cached = plainNameAnswers[scanner->typeMode() ? 1 : 0];
  if (cached.start != first.start.index || cached.keepDocComments != scanner->keepDocComments()) {
    cached.start = first.start.index;
    cached.keepDocComments = scanner->keepDocComments();
    walkPlainName(i, cached);
  }
  return anyNameAfter ? cached.beforeAnyName : cached.beforeIdentifier;
}

void Parser::walkPlainName(std::uint64_t i, PlainNameAnswer& answer) {
  const auto both = [&](bool rulesOut) { answer.beforeIdentifier = answer.beforeAnyName = rulesOut; };
  std::uint64_t j = i;
  while (true) {
    std::uint64_t k = j + 1;
    if (isTypeSuffixAt(k)) ++k;
    const Token& t = scanner->peekToken(k);
    if (t.type != TokenType::Punctuator) {
      answer.beforeIdentifier = t.type != TokenType::Identifier;
      answer.beforeAnyName = !isNameType(t.type);
      return;
    }
    if (t.isPunctuator(".")) {
      if (scanner->peekToken(k + 1).type != TokenType::Identifier) return both(false);
      j = k + 1;
      continue;
    }
    if (t.isPunctuator("(")) {
      // A parameter list cannot open with a literal, an operator or a word no type begins
      // with: the scan finds no type.
      const Token& first = scanner->peekToken(k + 1);
      if (isLiteralType(first.type) || isNoTypeWordAt(k + 1) ||
          (first.type == TokenType::Punctuator && !first.isPunctuator(")") && !first.isPunctuator("..."))) {
        return both(true);
      }
      return both(callChainRulesOut(i));
    }
    return both(!(t.isPunctuator("<") || t.isPunctuator("[") || t.isPunctuator("]") || isTypeSuffixAt(k)));
  }
}

std::uint64_t Parser::plainTypeEnd(bool dotted) {
  std::uint64_t j = 1;
  if (dotted) {
    while (atPunctuator(".", j) && scanner->peekToken(j + 1).type == TokenType::Identifier) j += 2;
  }
  j = skipTypeSuffix(j);
  while (atPunctuator("[", j) && atPunctuator("]", j + 1)) j = skipTypeSuffix(j + 2);
  return j;
}

bool Parser::callChainRulesOut(std::uint64_t i) {
  // The scan reads each name as a type, each "(" as a parameter list whose entries are types
  // (never names after them here) and each "." after a name as the next part of a qualified
  // name, so it ends at the token after the chain. That token is then neither "(" nor a name.
  std::uint64_t j = i;
  std::uint64_t open = 0;
  while (true) {
    // A chain begins with a name. An entry that begins with a word no type begins with, a
    // literal or an operator is no type: the scan ends there and finds none.
    if (scanner->peekToken(j).type != TokenType::Identifier) {
      const Token& t = scanner->peekToken(j);
      return j != i && (isNoTypeWordAt(j) || isLiteralType(t.type) ||
                        (t.type == TokenType::Punctuator && !t.isPunctuator("...")));
    }
    ++j;
    while (true) {
      const Token& t = scanner->peekToken(j);
      if (t.type != TokenType::Punctuator) return false;
      const std::string& v = t.value;
      if (textIs(v, ".")) {
        if (scanner->peekToken(j + 1).type != TokenType::Identifier) return false;
        j += 2;
        continue;
      }
      if (textIs(v, "(")) {
        if (!atPunctuator(")", j + 1)) {
          ++open;
          ++j;
          break;  // an entry begins
        }
        j += 2;
        continue;
      }
      if (open == 0) {
        // What a type could go on with, or a body after a parameter list, leaves it to the scan.
        return !mayContinueTypeName(t) && !textIs(v, "{");
      }
      if (textIs(v, ",")) {
        ++j;
        break;
      }
      if (!textIs(v, ")")) return false;
      --open;
      ++j;
    }
  }
}

bool Parser::indexOrComparisonRulesOut() {
  std::uint64_t j = 0;
  if (scanner->peekToken(j).type != TokenType::Identifier) return false;
  while (atPunctuator(".", j + 1) && scanner->peekToken(j + 2).type == TokenType::Identifier) j += 2;
  const Token& t = scanner->peekToken(j + 1);
  if (t.isPunctuator("[")) {
    // a[x ...: the scan takes the "[" for an open dimension and ends at x, which is then no
    // return type's name before a parameter list.
    const Token& x = scanner->peekToken(j + 2);
    if (mayContinueTypeName(x)) return false;
    return x.type != TokenType::Identifier || !atPunctuator("(", j + 3);
  }
  if (t.isPunctuator("]")) {
    // a.b] ...: the scan takes the brackets for dimensions and ends at the token after them,
    // which then neither opens a parameter list nor names a function.
    std::uint64_t k = j + 2;
    while (atPunctuator("[", k) || atPunctuator("]", k)) ++k;
    const Token& x = scanner->peekToken(k);
    if (x.isPunctuator("(") || x.isPunctuator(".") || isTypeSuffixAt(k)) return false;
    return x.type != TokenType::Identifier;
  }
  if (!t.isPunctuator("<")) return false;
  // a < b.c ...: the generic arguments end at the token after b.c, which opens no parameter list.
  j += 2;
  if (scanner->peekToken(j).type != TokenType::Identifier) return false;
  while (atPunctuator(".", j + 1) && scanner->peekToken(j + 2).type == TokenType::Identifier) j += 2;
  const Token& after = scanner->peekToken(j + 1);
  if (after.type != TokenType::Punctuator || mayContinueTypeName(after)) return false;
  return after.value[0] != ',' && after.value[0] != '>';
}

// ---- predicates ----------------------------------------------------------------------------

Parser::Parenthesized Parser::classifyParenthesized() {
  if (!atPunctuator("(")) return {};
  FlagGuard mode = scanner->setTypeMode(true);
  std::uint64_t e = 1;
  LookaheadResult result(e);
  const int code = scanType(result, false, 1, nullptr);
  if (code == 0 || !atPunctuator(")", e)) return {};
  const Token& f = scanner->peekToken(e + 1);
  if (f.isPunctuator("=") || f.isPunctuator(")") || f.isPunctuator(";")) return {};
  if (f.type == TokenType::Identifier || isLiteralType(f.type) || f.isKeyword("new")) return {2, false};
  if (code == 2) return {2, false};
  if (f.isPunctuator("+") || f.isPunctuator("-")) return {1, true};
  return {1, false};
}

bool Parser::isGenericArgumentListAhead(bool newCallee) {
  Restore<bool> strict(strictLookahead, true);
  std::uint64_t e = 0;
  LookaheadResult result(e);
  const int code = scanGenericArguments(result, 0);
  if (code == 0) return false;
  if (code == 2 || newCallee) return true;
  const Token& after = scanner->peekToken(e);
  if (after.type != TokenType::Punctuator) return false;
  static const char* const ambiguous[] = {"(", "+", "-", "++", "--", "!", ">", ">>"};
  bool isAmbiguous = false;
  for (const char* text : ambiguous) isAmbiguous = isAmbiguous || after.value == text;
  if (!isAmbiguous) return true;
  const int k = classifyTypeIdentifier(1, 0, nullptr);
  if (k == 0 || k == 3) return false;
  if (k == 1) registerChoice(*peek(0));
  return true;
}

bool Parser::isFunctionExpressionAhead() {
  if (scanner->peekToken(0).type == TokenType::Identifier) {
    const Token& next = scanner->peekToken(1);
    if (next.type != TokenType::Identifier && !mayContinueTypeName(next)) return false;
  }
  FlagGuard mode = scanner->setTypeMode(true);
  if (plainNameRulesOut(0, false) || indexOrComparisonRulesOut()) return false;
  std::uint64_t e = 0;
  LookaheadResult result(e);
  const int code = scanReturnType(result, "function", 0);
  if (code == 0) return false;
  std::uint64_t p = 0;
  if (atPunctuator("(", e)) {
    p = e;
  } else if (scanner->peekToken(e).type == TokenType::Identifier && atPunctuator("(", e + 1)) {
    p = e + 1;
  } else {
    return false;
  }
  if (code == 2) return true;
  std::uint64_t end = p;
  LookaheadResult list(end);
  const int params = scanParameterList(list, p, nullptr);
  if (params == 0) return false;
  if (params == 2) return true;
  // Without strict lookahead the list ends at whatever token stops it (the "||" of
  // f(a || {})); only a real ")" can close the parameters of a body.
  return atPunctuator(")", end - 1) && atPunctuator("{", end) && !atPunctuator(":", end + 2);
}

bool Parser::isVariableDeclarationAhead(std::uint64_t i, bool forHeader) {
  if (scanner->peekToken(i).type == TokenType::Identifier) {
    const Token& next = scanner->peekToken(i + 1);
    if (next.type != TokenType::Identifier && !mayContinueTypeName(next)) return false;
  }
  if (plainNameRulesOut(i, false)) return false;
  Restore<std::int64_t> ambiguous(firstAmbiguousTypeToken, -1);
  Restore<bool> strict(strictLookahead, forHeader ? true : strictLookahead);
  std::uint64_t e = i;
  LookaheadResult result(e);
  const int code = scanReturnType(result, "var", i);
  if (code == 0) return false;
  if (scanner->peekToken(e).type != TokenType::Identifier) return false;
  bool answer = forHeader;
  // `Type name = ...` read as an expression would assign to an operation (`a < b > name`,
  // `a + name`) or put the name right after a whole expression (`a<int> name`): that reading
  // fails, and the fork driver need not try it (the parse then throws nothing).
  bool settled = false;
  if (!forHeader) {
    std::uint64_t j = e + 1;
    settled = atPunctuator("=", j);
    while (true) {
      if (atPunctuator("=", j) || atPunctuator(";", j)) {
        answer = true;
        break;
      }
      if (atPunctuator(",", j) && scanner->peekToken(j + 1).type == TokenType::Identifier) {
        j += 2;
        continue;
      }
      break;
    }
  }
  if (answer && code == 1 && scanner->peekToken(i).type == TokenType::Identifier && firstAmbiguousTypeToken != -1) {
    const TokenPtr ambiguousToken = peek(static_cast<std::uint64_t>(firstAmbiguousTypeToken));
    if (settled) {
      registerSettledChoice(*ambiguousToken);
    } else {
      registerChoice(*ambiguousToken);
    }
  }
  return answer;
}

bool Parser::isNoTypeWordAt(std::uint64_t i) {
  const Token& t = scanner->peekToken(i);
  return t.type == TokenType::Keyword && !t.isKeywordOf(KeywordTypeName | KeywordSignedness | KeywordModifier) &&
         !isVarianceWord(i);
}

bool Parser::isPlainWordAt(std::uint64_t i) {
  const Token& t = scanner->peekToken(i);
  if (t.type == TokenType::Identifier) return true;
  return t.isKeywordOf(KeywordTypeName) && !t.isKeywordOf(KeywordSignedness | KeywordModifier) && !isVarianceWord(i);
}

bool Parser::isPlainFunctionHeaderAt(std::uint64_t i) {
  if (!isPlainWordAt(i) || scanner->peekToken(i + 1).type != TokenType::Identifier || !atPunctuator("(", i + 2)) {
    return false;
  }
  std::uint64_t j = i + 3;
  if (!atPunctuator(")", j)) {
    while (true) {
      if (!isPlainWordAt(j) || scanner->peekToken(j + 1).type != TokenType::Identifier) return false;
      j += 2;
      if (!atPunctuator(",", j)) break;
      ++j;
    }
    if (!atPunctuator(")", j)) return false;
  }
  const Token& after = scanner->peekToken(j + 1);
  return after.isPunctuator("{") || (after.isPunctuator(";") && context.isInClassOrInterface());
}

bool Parser::isFunctionDeclarationAhead(std::uint64_t i) {
  // Most functions are declared this way; the scans below would read the same tokens and
  // answer yes.
  if (isPlainFunctionHeaderAt(i)) return true;
  const Token& first = scanner->peekToken(i);
  if (first.type == TokenType::Identifier) {
    const Token& next = scanner->peekToken(i + 1);
    if (!isNameType(next.type) && !mayContinueTypeName(next)) return false;
  }
  // A plain type (a dotted name or a type word, with suffixes and empty brackets) and a name
  // that neither "(" nor "<" follows declare no function. These tokens read alike in type mode
  // (a punctuator keeps its first character), so the answer needs no switch of mode.
  if (i == 0 && (first.type == TokenType::Identifier ||
                 (first.isKeywordOf(KeywordTypeName) && !first.isKeywordOf(KeywordSignedness) && !isVarianceWord(0)))) {
    const std::uint64_t name = plainTypeEnd(first.type == TokenType::Identifier);
    if (scanner->peekToken(name).type == TokenType::Identifier) {
      const Token& after = scanner->peekToken(name + 1);
      if (after.type != TokenType::Punctuator || (after.value[0] != '(' && after.value[0] != '<')) return false;
    }
  }
  FlagGuard mode = scanner->setTypeMode(true);
  if (plainNameRulesOut(i, true)) return false;
  std::uint64_t e = i;
  LookaheadResult result(e);
  const int code = scanReturnType(result, "function", i);
  if (code == 0) return false;
  const bool named =
      scanner->peekToken(e).type == TokenType::Identifier && (atPunctuator("(", e + 1) || atPunctuator("<", e + 1));
  if (!named && !isNameType(scanner->peekToken(e).type)) return false;
  std::uint64_t j = e + 1;
  LookaheadResult generics(j);
  scanGenericParameters(generics, j);
  std::uint64_t end = j;
  LookaheadResult list(end);
  const int p = scanParameterList(list, j, nullptr);
  if (p == 0) return named && code == 2;
  const Token& next = scanner->peekToken(end);
  if (next.isPunctuator("{") || next.isKeyword("where")) return true;
  if (next.isPunctuator(";") && context.isInClassOrInterface()) return true;
  if (!named) return false;
  if (code != 2 && p != 2 && next.type != TokenType::EndOfInput) return false;
  return true;
}

bool Parser::isConstructorDeclarationAhead(std::uint64_t i) {
  if (!context.isInClass()) return false;
  const Token& t = scanner->peekToken(i);
  if (t.type != TokenType::Identifier || t.value != context.currentClassNameView()) return false;
  FlagGuard mode = scanner->setTypeMode(true);
  std::uint64_t end = i + 1;
  LookaheadResult list(end);
  bool named = false;
  const int p = scanParameterList(list, i + 1, &named);
  if (p == 0) return false;
  return p == 2 || named || atPunctuator("{", end);
}

bool Parser::isStatementEnd() {
  const Token& t = scanner->peekToken(0);
  return t.type == TokenType::EndOfInput || t.isPunctuator(";") || t.isPunctuator("}") || scanner->tokenOnNewLine(t);
}

bool Parser::isModifierAt(std::uint64_t i) {
  const Token& t = scanner->peekToken(i);
  return t.isKeywordOf(KeywordModifier);
}

}  // namespace kelv::parser
