#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/source_location.h"
#include "parser/ast/line_table.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/parse_error.h"
#include "parser/identifier_atoms.h"
#include "parser/parse_context.h"
#include "parser/scanner.h"
#include "parser/token.h"

namespace kelv::parser {

// Where a type is being read; decides which special words it may use.
enum class TypeContext : std::uint32_t {
  Variable = 0,
  ReturnType = 1,
  Parameter = 2,
  GenericArgument = 3,
  BaseType = 4,
  Cast = 7,
};

// The recursive-descent parser of one source file. Ambiguous statements and initializers are
// parsed once per combination of their choice points and kept as fork nodes.
class Parser {
 public:
  // Option bits.
  enum : std::uint32_t { KeepDocComments = 1, LibrarySource = 2, NoSymbolTables = 4, Tolerant = 8 };

  // The start of a node being read.
  // Plain numbers: a location record is made only for a node the line table cannot place.
  struct Marker {
    std::int64_t start = 0;
    std::int64_t end = -1;
    std::uint64_t startLine = 0;
    std::uint64_t startColumn = 0;
    std::uint64_t endLine = 0;
    std::uint64_t endColumn = 0;
    Scanner* scanner = nullptr;

    void updateEnd();
  };

  // The size of the recorded errors and the recovery counter at one moment.
  struct ErrorCheckpoint {
    Parser* parser;
    std::size_t size;
    std::uint32_t expectRecoveries;

    void rollback();
  };

  // What a recognizer hands back: the end index and, once type mode was switched on for the
  // recognized tokens, the guard that keeps it on while the caller still reads those tokens.
  struct LookaheadResult {
    explicit LookaheadResult(std::uint64_t& endIndex) : index(endIndex) {}
    void commit(std::uint64_t end) { index = end; }
    // Keeps the first guard handed over; adopt a recognizer's own guard before its inner ones.
    void adopt(FlagGuard&& guard);
    void adopt(LookaheadResult& inner);

    std::uint64_t& index;
    // Engaged only once a guard was handed over: most results never hold one, and an empty
    // optional ends without a call.
    std::optional<FlagGuard> typeMode;
    bool holdsGuard = false;
  };

  using ContextGuard = kelv::parser::ContextGuard;

  Parser(const std::string& path, std::uint32_t options);
  Parser(std::shared_ptr<std::string> path, std::uint32_t options);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  std::unique_ptr<Program> parse(const std::string& source);
  // Given, it receives the slot of each top-level statement as soon as the statement is read,
  // before the next one is: a pass over the file's statements then reads nodes still in cache.
  std::function<void(std::unique_ptr<Statement>&)> onTopLevelStatement;
  // Tokens read so far, re-readings of ambiguous constructs included: the parser's work.
  std::uint64_t tokensRead() const { return tokensConsumed; }
  // Readings of ambiguous constructs given up on a syntax error so far.
  std::uint64_t failedReadings() const { return failedReadingCount; }

  // A bound on the readings of one ambiguous statement or initializer.
  static constexpr std::uint32_t kMaxForkPasses = 64;
  // What re-reading one ambiguous statement or initializer may cost, in tokens: so many per
  // byte of its own text read so far, plus a small allowance. The readings found when it is
  // spent stand. Nested forks draw on their own budget and on every enclosing one, so the
  // work of a whole file stays linear in its size, and one statement cannot spend what its
  // neighbours did not use.
  static constexpr std::int64_t kForkTokensPerByte = 4;
  static constexpr std::int64_t kForkTokenAllowance = 64;
  // Programs nested deeper than this are refused with "Program is nested too deeply". A
  // level is a nested construct or one link of a chain (a + b + ..., a.b.c, f()(), T[]?), so
  // the bound holds for the depth of the tree itself, which has at most three nodes per
  // level (try { } catch (e) { try ...). Every pass walks trees recursively, on the compile
  // stack (common::kCompileStackBytes, 1 GiB). Under the sanitizers the parse takes at most
  // about 4.5 KB per level and each pass so far (symbol tables, clone, visitors, archive
  // writer, destructor) at most about 2.7 KB, so at this bound a compile uses about 25 MiB
  // of that stack, leaving ample room for the passes to come; name lookup, which walks the
  // enclosing scopes, also stays cheap at this depth. Generated code (long else-if chains,
  // long concatenations) stays well within it. bench/parser/nesting_stack_bench measures
  // each pass per level.
  static constexpr std::uint32_t kMaxNestingDepth = 5000;
  // Source offsets are kept in 32 bits (see Node::startIndex).
  static constexpr std::size_t kMaxSourceBytes = 0x7fffffff;
  // Lookahead gives up on types nested deeper than this.
  static constexpr std::uint32_t kMaxLookaheadDepth = 64;

 private:
  friend struct ErrorCheckpoint;
  friend class ChainDepth;
  // Token start index -> choice state: 2 a type, 3 not a type, kSettledType a type whose other
  // reading is known to fail (the fork driver does not try it, and reads it as 2).
  using Choices = std::map<std::uint64_t, int>;
  static constexpr int kSettledType = 4;
  struct Frame {
    Choices choices;
    // The fork driver stops enumerating once tokensConsumed - kForkTokensPerByte *
    // furthestIndex exceeds this: the tightest of this frame's budget and its parents'.
    std::int64_t workLimit = 0;
  };

  // ---- framework (parser.cpp) ----
  std::unique_ptr<Program> parseProgram();
  OwnedList<Statement> parseProgramStatements();
  OwnedList<Statement> parseStatementList();
  Owned<Statement> parseStatementTolerant();
  Owned<Statement> parseStatementOrEnd();
  Owned<Statement> forkStatement();
  void skipToStatementEnd();

  TokenPtr peek(std::uint64_t n = 0) { return scanner->lookahead(n); }
  TokenPtr consume();
  void advance();  // consume() for a token nobody reads
  bool atPunctuator(TokenText text, std::uint64_t n = 0) { return scanner->peekToken(n).isPunctuator(text); }
  bool atKeyword(TokenText text, std::uint64_t n = 0) { return scanner->peekToken(n).isKeyword(text); }
  bool atEnd() { return scanner->peekToken(0).type == TokenType::EndOfInput; }
  void expect(TokenType type, TokenText text);
  // expect's answer to another token than the one expected; out of line, as it is the rare case.
  [[gnu::noinline]] void recoverFromUnexpected(const Token& token, TokenType type, TokenText text);
  void expectPunctuator(TokenText text) { expect(TokenType::Punctuator, text); }
  void expectKeyword(TokenText text);
  void consumeSemicolon();

  ParseError unexpectedTokenError(const Token& token) const;
  [[noreturn]] void throwUnexpected(const Token& token) const;
  [[noreturn]] void throwStatementNotAllowed(const std::string& name);
  [[noreturn]] void throwHere(const std::string& message) const;
  // Consumes the token and throws the message at it.
  [[noreturn]] void refuseAt(const Token& token, const std::string& message);
  ParseError errorAtNode(const Node& node, const std::string& message) const;
  void reportError(const ParseError& error);
  ErrorCheckpoint checkpoint() { return {this, errors.size(), expectRecoveries}; }

  // Inline: nearly every rule starts a node, most of them where an enclosing rule started one.
  Marker startNode() { return markerAt(scanner->index(), scanner->line(), scanner->lineStart()); }
  Marker markerAt(std::uint64_t index, std::uint64_t line, std::uint64_t lineStart) const {
    Marker marker;
    marker.start = static_cast<std::int64_t>(index);
    marker.startLine = marker.endLine = line;
    marker.startColumn = marker.endColumn = index - lineStart;
    marker.scanner = scanner.get();
    return marker;
  }
  Marker startNodeHere() {  // skipComment, then startNode
    scanner->skipComment();
    return startNode();
  }
  void finishNode(Marker& marker, Node& node);
  // The rare case of finishNode, a location kept in full: out of line, so that the common one
  // stays a short call.
  [[gnu::noinline]] void recordLocation(const Marker& marker, Node& node) const;
  template <typename T>
  Owned<T> ensureNodeLocation(Marker& marker, Owned<T> node) {
    ensureLocation(marker, *node);
    return node;
  }
  template <typename T>
  Owned<T> finishAt(Marker& marker, Owned<T> node) {  // the node ends at the last consumed token
    marker.updateEnd();
    node->location.reset();
    ensureLocation(marker, *node);
    return node;
  }
  void ensureLocation(Marker& marker, Node& node);
  void fixBinaryRange(Node& node);
  void completeLocation(common::SourceLocation& location) const;

  // Fork frames and choice points.
  class FrameGuard {
   public:
    explicit FrameGuard(Parser* parser) : parser_(parser) {}
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    FrameGuard(FrameGuard&& other) noexcept : parser_(other.parser_) { other.parser_ = nullptr; }
    ~FrameGuard() {
      if (parser_) parser_->forkFrames.pop_back();
    }

   private:
    Parser* parser_;
  };
  FrameGuard pushForkFrame();
  void registerChoice(const Token& token);
  void registerSettledChoice(const Token& token);
  int lookupChoice(const Token& token) const;  // 0 when no frame holds the token
  void removeChoice(const Token& token);
  void forkAdvance();
  bool forkAllTried() const;
  template <typename Result, typename ParseOnce, typename MakeFork>
  Owned<Result> runForkDriver(ParseOnce parseOnce, MakeFork makeFork);

  // Depth of nested constructs: one level per guard.
  class DepthGuard {
   public:
    explicit DepthGuard(std::uint32_t* depth) : depth_(depth) { ++*depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    DepthGuard(DepthGuard&& other) noexcept : depth_(other.depth_) { other.depth_ = nullptr; }
    ~DepthGuard() {
      if (depth_) --*depth_;
    }

   private:
    std::uint32_t* depth_;
  };
  // Inline: every statement, expression and type level passes here.
  DepthGuard enterNested() {
    if (depth >= kMaxNestingDepth) throwNestedTooDeeply();
    DepthGuard guard(&depth);
    deepest = std::max(deepest, depth);
    return guard;
  }
  // "Program is nested too deeply" at the next token. It is not a ParseError while it
  // unwinds, so that no fork or recovery on the way catches it: the program rule turns it into
  // one (strict), or the program's statement loop records it (tolerant).
  struct NestedTooDeeply {
    ParseError error;
  };
  [[noreturn]] void throwNestedTooDeeply();
  bool forkWorkSpent() const;

  // ---- statements (parser_statements.cpp) ----
  Owned<Statement> parseStatement();
  Owned<Statement> parseBlock();
  Owned<Statement> parseEmptyStatement();
  Owned<Statement> parseExpressionStatement();
  Owned<Statement> parseIfStatement();
  Owned<Statement> parseWhileStatement();
  Owned<Statement> parseDoWhileStatement();
  Owned<Statement> parseForStatement();
  Owned<Statement> parseForHeader();
  Owned<Statement> parseContinueStatement();
  Owned<Statement> parseBreakStatement();
  Owned<Statement> parseBreakOrContinue(bool isBreak);
  Owned<Statement> parseReturnStatement();
  Owned<Statement> parseWithStatement();
  Owned<Statement> parseSwitchStatement();
  Owned<SwitchCase> parseSwitchCase();
  Owned<Statement> parseThrowStatement();
  Owned<Statement> parseTryStatement();
  Owned<CatchClause> parseCatchClause();
  Owned<Statement> parseDebuggerStatement();
  Owned<Statement> parseLabelledStatement();
  Owned<Statement> parseDocComment();
  Owned<BlockStatement> parseBlockBody();  // the block rule with its context check, typed
  Owned<Identifier> parseIdentifier(bool isReference);
  void checkCanHoldStatement(const std::string& name);

  // ---- declarations (parser_declarations.cpp) ----
  Owned<Statement> parseModuleDeclaration();
  Owned<Statement> parseClassDeclaration();
  Owned<Statement> parseInterfaceDeclaration();
  Owned<Statement> parseStructure(bool isClass);
  OwnedList<Type> parseBaseTypes();
  Owned<Statement> parseEnumDeclaration();
  Owned<Enumerator> parseEnumerator();
  Owned<Statement> parseFunctionDeclaration(int form);
  Owned<BlockStatement> parseFunctionBody();
  OwnedList<Parameter> parseFormalParameters();
  Owned<FormalParameter> parseFormalParameter();
  Owned<Statement> parseConstructorDeclaration();
  Owned<Statement> parseVariableStatement();
  Owned<VariableDeclaration> parseVariableDeclaration();
  OwnedList<VariableDeclarator> parseVariableDeclarators();
  Owned<VariableDeclarator> parseVariableDeclarator();
  Owned<Statement> parseExternalStatement();
  Owned<ExternalDeclarator> parseExternalDeclarator();
  Owned<Statement> parseImportStatement();
  Owned<Statement> parseExportStatement();
  Owned<Statement> parseImportOrExport(bool isImport);
  Owned<Statement> parseStatementModifiers();
  Owned<Statement> parseDeclarationModifiers();
  Owned<Expression> parseExpressionModifiers();
  Owned<Parameter> parseParameterModifiers();
  std::uint32_t takeModifier();

  // ---- expressions (parser_expressions.cpp) ----
  Owned<Expression> parseExpression();
  Owned<Expression> parseAssignmentExpression();
  Owned<Expression> parseConditionalExpression();
  Owned<Expression> parseBinaryExpression();
  Owned<Expression> parseUnaryExpression();
  Owned<Expression> parsePostfixExpression();
  static bool isAssignable(const Expression& expression);

  // ---- primary, member, call and new (parser_primary.cpp) ----
  Owned<Expression> parseLeftHandSideExpression(bool newCallee);
  Owned<Expression> parseNewExpression();
  OwnedList<Expression> parseArguments();
  Owned<Expression> parsePrimaryExpression();
  Owned<Expression> parseIdentifierExpression(bool isReference);
  Owned<Expression> parseMemberName();
  Owned<Expression> parseArrayLiteral();
  Owned<Expression> parseObjectLiteral();
  Owned<Property> parseObjectProperty();
  Owned<Expression> parsePropertyKey();
  Owned<Expression> parseFunctionExpression();
  Owned<Expression> parseGroupExpression();
  Owned<Expression> parseParenthesizedExpression();
  Owned<Expression> literalFromToken(const Token& token);

  // ---- types (parser_types.cpp) ----
  struct BaseTypeFlags {
    bool isVar = false;
    bool isExternal = false;
    bool isFunction = false;
  };
  Owned<Type> parseType(TypeContext context);
  Owned<Type> parseBaseType(TypeContext context, BaseTypeFlags& flags);
  void parseGenericArguments(std::vector<std::uint32_t>& variances, OwnedList<Type>& types);
  Owned<GenericParameterList> parseGenericParameters();
  Owned<GenericParameter> parseGenericParameter();
  void parseWhereClauses(GenericParameterList* own, Owned<GenericParameterList>* outer);
  Owned<Type> parseCallbackType(Owned<Type> returnType, Marker& marker);
  Owned<Type> makeImplicitExternalType();
  std::string parseSignedIntegralName(const Token& signedness);
  void checkIntegralAfterSignedness(const Token& signedness, const Token& next) const;
  Owned<IdentifierType> parseMemberTypeName();
  std::uint32_t parseArrayDimensions(const BaseTypeFlags& flags);
  void checkArrayElementType(const BaseTypeFlags& flags);
  int parseTypeSuffix(Owned<Type>& current, Marker& marker);
  int peekTypeSuffix();

  // ---- recognizers and predicates (parser_lookahead.cpp) ----
  // The parts of a qualified name before the one being read, innermost last; kept as links to
  // the tokens' texts, so the full name is built only when a known type name may end in the part.
  struct QualifiedPrefix {
    const QualifiedPrefix* outer;
    const std::string* part;
    void appendTo(std::string& text) const;
  };
  int scanTypeName(LookaheadResult& out, std::uint64_t i, const QualifiedPrefix* prefix);
  int classifyTypeIdentifier(std::uint64_t token, std::uint64_t next, const QualifiedPrefix* prefix);
  int scanArrayBrackets(LookaheadResult& out, std::uint64_t i);
  int scanGenericArguments(LookaheadResult& out, std::uint64_t i);
  int scanParameterList(LookaheadResult& out, std::uint64_t i, bool* named);
  int scanType(LookaheadResult& out, bool allowBody, std::uint64_t i, const QualifiedPrefix* prefix);
  int scanReturnType(LookaheadResult& out, TokenText keyword, std::uint64_t i);
  int scanGenericParameters(LookaheadResult& out, std::uint64_t i);
  int scanGenericParameter(LookaheadResult& out, std::uint64_t i);
  // True when the type at i is a plain dotted name (a, a.b.c, each part with at most one
  // suffix) and the scan of it would rule out a declaration or a function: the token after the
  // name is no identifier (with anyNameAfter: no name-like token) and could carry no type on,
  // or a parameter list after it opens with a literal or an operator, which no type does. The
  // scan would read the same tokens in the same mode, so the predicates answer without it.
  bool plainNameRulesOut(std::uint64_t i, bool anyNameAfter);
  // plainNameRulesOut's answers, both kinds at once, for the name starting at one source index
  // in one set of scanner modes: the predicates at the start of a statement ask about the same
  // name up to three times.
  struct PlainNameAnswer {
    std::uint64_t start = kNoPlainName;
    bool keepDocComments = false;
    bool beforeIdentifier = false;
    bool beforeAnyName = false;
  };
  static constexpr std::uint64_t kNoPlainName = ~std::uint64_t{0};
  void walkPlainName(std::uint64_t i, PlainNameAnswer& answer);
  // True when the tokens at i are a chain of names, "." and argument lists whose entries are
  // such chains again (a.b(c, d.e(f))), followed by a token no type goes on with: the scan
  // would read the whole chain as one type and find no declaration or function after it.
  bool callChainRulesOut(std::uint64_t i);
  // Where the scan of a plain type at the first token ends: a type word or a name (with
  // `dotted`, one with further parts), at most one suffix after it, then pairs of empty
  // brackets, each with at most one suffix after it. The tokens read scan the same in both
  // modes.
  std::uint64_t plainTypeEnd(bool dotted);
  // For a function expression, in type mode: true when the operand is a dotted name indexed
  // (a.b[x ...), closing an index (a.b] ...) or compared with another (a < b.c ...) such that
  // the scan of it as a return type would find no parameter list after it.
  bool indexOrComparisonRulesOut();
  // Asked at nearly every step of the recognizers: inline, one buffered token read each.
  std::uint64_t skipTypeSuffix(std::uint64_t i) { return isTypeSuffixAt(i) ? i + 1 : i; }
  bool isTypeSuffixAt(std::uint64_t i) {
    const Token& t = scanner->peekToken(i);
    return t.type == TokenType::Punctuator &&
           (textIs(t.value, "?") || textIs(t.value, "+") || textIs(t.value, "?+") || textIs(t.value, "+?"));
  }

  struct Parenthesized {
    int code = 0;
    bool sign = false;
  };
  Parenthesized classifyParenthesized();
  bool isGenericArgumentListAhead(bool newCallee);
  bool isFunctionExpressionAhead();
  bool isVariableDeclarationAhead(std::uint64_t i, bool forHeader);
  bool isFunctionDeclarationAhead(std::uint64_t i);
  // A word that scans as a whole type and carries nothing on when a name follows: an identifier
  // or a type word that is neither a signedness, a modifier nor a variance.
  bool isPlainWordAt(std::uint64_t i);
  // A keyword that neither begins a type nor is passed over before one (a modifier, a
  // variance): the scan of a type or a parameter answers no at it, reading no further.
  bool isNoTypeWordAt(std::uint64_t i);
  // True when the tokens at i are a function header whose types are plain words: a return type,
  // a name, "(", pairs of a type and a name separated by ",", ")", then "{" (or ";" in a class
  // or interface). Such a header reads alike in both scanner modes.
  bool isPlainFunctionHeaderAt(std::uint64_t i);
  bool isConstructorDeclarationAhead(std::uint64_t i);
  bool isStatementEnd();
  bool isVarianceWord(std::uint64_t i) {
    const Token& t = scanner->peekToken(i);
    return t.type == TokenType::Keyword && (textIs(t.value, "descend") || textIs(t.value, "ascend"));
  }
  bool isModifierAt(std::uint64_t i);
  bool matchPunctuator(TokenText text);

  // ---- casts and expression forks (parser_forks.cpp) ----
  Owned<Expression> parseCastExpression();
  Owned<Expression> forkCastOrExpression();
  Owned<Expression> chooseCastOrExpression();
  Owned<Expression> forkExpression();

  // ---- state ----
  std::unique_ptr<Scanner> scanner;
  NodeCreator creator;
  // The atom cache of the table current at the parse (set by parse).
  IdentifierAtoms* identifierAtomsCache = nullptr;
  common::Atom internName(const std::string& text) { return identifierAtomsCache->intern(text); }
  ParseContext context;
  std::shared_ptr<std::string> sourcePath;
  // The same path as every location of the file holds it: copied, never made again.
  common::SourcePath locationPath;
  // The file's line starts, which most locations are made from when read; null for library text.
  const LineTable* lineTable = nullptr;
  bool keepDocComments = false;
  bool librarySource = false;
  bool tolerant = false;
  bool strictLookahead = false;
  std::int64_t firstAmbiguousTypeToken = -1;
  // The last answers of plainNameRulesOut, one per type mode (off, on).
  PlainNameAnswer plainNameAnswers[2];
  // A vector: frames come and go once per statement, and nothing holds one across a push.
  std::vector<Frame> forkFrames;
  std::vector<ParseError> errors;
  std::uint32_t expectRecoveries = 0;
  bool endOfInputRecorded = false;

  // Bounds that keep every input finite.
  std::uint32_t depth = 0;
  std::uint32_t deepest = 0;  // the deepest level reached, for the heights of chains (ChainDepth)
  std::uint32_t lookaheadDepth = 0;
  std::uint64_t tokensConsumed = 0;
  std::uint64_t failedReadingCount = 0;
  std::uint64_t furthestIndex = 0;  // the end of the furthest token consumed
};

// A chain built by a loop rather than by recursion (a + b + c, a.b(c)[d], T<U>.V[]?): each
// link puts what was built so far one level deeper. While the chain is read, `deepest` tracks
// its tallest part, so its height is at most that part plus its links; the chain's levels are
// added to `deepest` when it ends, so an enclosing chain counts them.
class ChainDepth {
 public:
  explicit ChainDepth(Parser& parser) : parser_(parser), outerDeepest_(parser.deepest) {
    parser.deepest = parser.depth;
  }
  ~ChainDepth() { parser_.deepest = std::max(outerDeepest_, parser_.deepest + links_); }
  ChainDepth(const ChainDepth&) = delete;
  ChainDepth& operator=(const ChainDepth&) = delete;

  // Called before a link is read, so that the error stands at its first token.
  void link(std::uint32_t levels = 1) {
    links_ += levels;
    if (parser_.deepest + links_ > Parser::kMaxNestingDepth) parser_.throwNestedTooDeeply();
  }

 private:
  Parser& parser_;
  std::uint32_t outerDeepest_;
  std::uint32_t links_ = 0;
};

}  // namespace kelv::parser
