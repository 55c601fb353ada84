// Locations, tolerant recovery, fork bounds and nesting limits.
#include <gtest/gtest.h>

#include "common/large_stack.h"
#include "parser/parse.h"
#include "symbol_table/symbol_table.h"
#include "tests/parser/tree_dump.h"

namespace kelv::parser {
namespace {

using testing::dump;

std::unique_ptr<Program> parseTree(const std::string& source, std::uint32_t options = NoSymbolTablesOption) {
  return parse(source, "t.kelv", options);
}

// Tokens one parse reads, re-readings included: the work, whatever the machine's speed.
std::uint64_t tokensRead(const std::string& source, std::uint32_t options = NoSymbolTablesOption) {
  ParseWork work;
  try {
    parseShared(source, std::make_shared<std::string>("test.kelv"), options, &work);
  } catch (const ParseError&) {
  }
  return work.tokensRead;
}

// The fork budgets bound re-reading by the input's size.
constexpr std::uint64_t kTokensPerByte = 6;
constexpr std::uint64_t kTokensSlack = 1024;

std::string span(const Node& node) {
  const auto& l = node.getLocation();
  return std::to_string(l.startLine) + ":" + std::to_string(l.startColumn) + "-" + std::to_string(l.endLine) + ":" +
         std::to_string(l.endColumn) + " [" + std::to_string(node.startIndex) + "," + std::to_string(node.endIndex) +
         ")";
}

template <typename T>
T& as(const std::unique_ptr<Statement>& statement) {
  return static_cast<T&>(*statement);
}

TEST(ParserLocations, BinaryOperandsGetTheirOwnRanges) {
  auto program = parseTree("x = a + b * c; // after");
  auto& assign = static_cast<AssignmentExpression&>(*as<ExpressionStatement>(program->body[0]).expression);
  auto& sum = static_cast<BinaryExpression&>(*assign.right);
  EXPECT_EQ(span(sum), "1:4-1:13 [4,13)");
  EXPECT_EQ(span(*sum.right), "1:8-1:13 [8,13)");
  EXPECT_EQ(span(*program->body[0]), "1:0-1:14 [0,14)");
  EXPECT_EQ(*sum.location->file, "t.kelv");
  EXPECT_FALSE(sum.location->library);
}

TEST(ParserLocations, DeclarationAndStatementShareTheirStart) {
  auto program = parseTree("  int x = 1;\n");
  auto& statement = as<VariableStatement>(program->body[0]);
  EXPECT_EQ(span(statement), "1:2-1:12 [2,12)");
  EXPECT_EQ(span(*statement.declaration), "1:2-1:11 [2,11)");
  // A node ends at its last token, not at the comment or line break after it.
  auto block = parseTree("{\n  a; /* c */\n}");
  auto& inner = as<BlockStatement>(block->body[0]).body[0];
  EXPECT_EQ(span(*inner), "2:2-2:4 [4,6)");
  EXPECT_EQ(span(*block->body[0]), "1:0-3:1 [0,16)");
}

TEST(ParserLocations, DottedModulesShareOneLocation) {
  auto program = parseTree("module a.b { }");
  auto& outer = as<ModuleDeclaration>(program->body[0]);
  auto& inner = as<ModuleDeclaration>(outer.body[0]);
  EXPECT_TRUE(outer.synthesized);
  EXPECT_FALSE(inner.synthesized);
  EXPECT_EQ(span(outer), span(inner));
  EXPECT_EQ(inner.parent, &outer);
}

TEST(ParseEntry, OptionsPathsAndSymbolTables) {
  const std::string source = "class C { int f() { return 1; } }";
  auto user = parse(source, "u.kelv", 0);
  auto library = parse(source, "u.kelv", LibrarySourceOption);
  EXPECT_EQ(dump(user.get()), dump(library.get()));
  EXPECT_FALSE(user->body[0]->location->library);
  EXPECT_TRUE(library->body[0]->location->library);
  ASSERT_TRUE(user->symbolTable);
  EXPECT_EQ(user->body[0]->scope.lock(), user->symbolTable->globalScope);
  EXPECT_FALSE(parse(source, "u.kelv", NoSymbolTablesOption)->symbolTable);

  auto empty = std::make_shared<std::string>();
  auto shared = parseShared("external x;", empty, LibrarySourceOption);
  EXPECT_EQ(shared->body[0]->location->file, empty);
  EXPECT_EQ(shared->path, empty);

  EXPECT_THROW(parse("x = 1;\xC0", "bad.kelv", 0), ParseError);
}

TEST(ParseEntry, DocCommentsOnlyWhenKept) {
  const std::string source = "/** top */ class C { /** member */ int x; }";
  EXPECT_EQ(dump(parseTree(source).get()), "class C { decl int x; }");
  EXPECT_EQ(dump(parseTree(source, NoSymbolTablesOption | KeepDocCommentsOption).get()),
            "/** top */ class C { /** member */ decl int x; }");
}

std::string tolerantDump(const std::string& source, std::vector<std::string>* messages = nullptr) {
  auto program = parseTree(source, NoSymbolTablesOption | TolerantOption);
  if (messages) {
    for (const auto& e : program->errors) messages->push_back(e->message);
  }
  return dump(program.get());
}

TEST(TolerantParsing, RecoversFromMissingTokens) {
  std::vector<std::string> messages;
  EXPECT_EQ(tolerantDump("debugger", &messages), "debugger;");
  EXPECT_EQ(messages, std::vector<std::string>{"Line 1: Expected semicolon (;)"});

  messages.clear();
  EXPECT_EQ(tolerantDump("{ y }", &messages), "{ y; }");
  EXPECT_EQ(messages, std::vector<std::string>{"Line 1: Expected semicolon (;)"});

  messages.clear();
  EXPECT_EQ(tolerantDump("if (x] a;", &messages), "if (x) a;");
  EXPECT_EQ(messages, std::vector<std::string>{"Line 1: Unexpected token ]"});
}

TEST(TolerantParsing, BrokenStatementsBecomeWrongStatements) {
  std::vector<std::string> messages;
  // The third failed expectation of a statement gives up on it; the skip stops at ";".
  EXPECT_EQ(tolerantDump("f(a b c d e); g();", &messages), "wrong; g();");
  EXPECT_EQ(messages.size(), 3u);

  messages.clear();
  EXPECT_EQ(tolerantDump("x = ;\ny = 1;", &messages), "wrong; (y = 1);");
  EXPECT_EQ(messages, std::vector<std::string>{"Line 1: Unexpected token ;"});

  // The skip stops before the first token on a later line, and before "}".
  messages.clear();
  EXPECT_EQ(tolerantDump("{ x = = 1\n y; }", &messages), "{ wrong; y; }");
}

TEST(TolerantParsing, AlwaysMakesProgress) {
  // Each of these once made the statement loop read the same token forever.
  for (const char* source : {"switch (a) { case 1: ", "class C { ) }", "}", "x\n)\n)\n", "module m { ]", "1 2 3 4",
                             "switch (x) { case 1: }}}} )"}) {
    std::vector<std::string> messages;
    try {
      tolerantDump(source, &messages);
    } catch (const ParseError&) {
    }
    const std::string text(source);
    EXPECT_LE(tokensRead(text, NoSymbolTablesOption | TolerantOption), kTokensPerByte * text.size() + kTokensSlack)
        << source;
  }
}

TEST(ParserForks, ReadingsOfOneStatementAreBounded) {
  // Every "f<T>(x)" with an unknown T is a choice point: 2^30 readings without a bound.
  std::string source = "x = ";
  for (int i = 0; i < 30; ++i) source += "f<T>(x) + ";
  source += "1;";
  auto program = parseTree(source);
  EXPECT_LE(tokensRead(source), kTokensPerByte * source.size() + kTokensSlack);
  ASSERT_EQ(program->body[0]->kind, NodeKind::GlrForkStatement);
  auto& fork = as<GlrForkStatement>(program->body[0]);
  EXPECT_LE(fork.cases.size(), 64u);
  // The first reading takes every generic call as one.
  EXPECT_EQ(dump(fork.cases[0].get()).rfind("((x = (((((", 0), std::string::npos);
  EXPECT_NE(dump(fork.cases[0].get()).find("f<T>(x)"), std::string::npos);
}

ParseWork workOf(const std::string& source) {
  ParseWork work;
  parseShared(source, std::make_shared<std::string>("test.kelv"), NoSymbolTablesOption, &work);
  return work;
}

// A declaration whose type reads as comparisons too (`a < b > name = ...`) cannot be an
// expression when its name is assigned: that reading is not tried, so it throws nothing and
// reads each token once. Without the assignment, or with a second declarator, both stay.
TEST(ParserForks, AnAssignedDeclarationOfAGenericTypeIsReadOnce) {
  struct Case {
    const char* source;
    std::uint64_t tokens;  // counted by hand; `>>` closing two lists is two tokens
  };
  const Case declarations[] = {
      {"System.Dictionary<int> counts = new System.Dictionary<int>();", 18},
      {"Group<Shape> shapes = new Group<Shape>();", 14},
      {"Map<K, List<V>> m = make();", 15},
      {"Box<T>[] boxes = [];", 11},
      {"Box<T>? maybe = null;", 9},
      {"Pair<A.B, C> p = q;", 12},
  };
  for (const Case& c : declarations) {
    const ParseWork work = workOf(c.source);
    EXPECT_EQ(work.failedReadings, 0u) << c.source;
    EXPECT_EQ(work.tokensRead, c.tokens) << c.source;
    auto program = parseTree(c.source);
    ASSERT_EQ(program->body.size(), 1u);
    EXPECT_EQ(dump(program.get()), std::string("decl ") + c.source);
  }
  // `a < b > c;` and `a < b > c, d = e;` are expressions as well: both readings stay.
  for (const char* source : {"Box<T> b;", "Box<T> a, b = c;"}) {
    auto program = parseTree(source);
    ASSERT_EQ(program->body.size(), 1u);
    EXPECT_EQ(program->body[0]->kind, NodeKind::GlrForkStatement) << source;
  }
}

TEST(ParserForks, NestedForksStayFinite) {
  // Each level holds a choice point and re-reads everything inside it.
  std::string source;
  for (int i = 0; i < 40; ++i) source += "f<T>(function () { ";
  source += "x;";
  for (int i = 0; i < 40; ++i) source += " });";
  EXPECT_NO_THROW(parseTree(source));
  std::string failing = source.substr(0, source.size() - 1);  // fails at the very end, in every reading
  EXPECT_THROW(parseTree(failing), ParseError);
  std::string casts;
  for (int i = 0; i < 40; ++i) casts += "(a)";
  casts += "x;";
  EXPECT_NO_THROW(parseTree(casts));
  for (const auto* input : {&source, &failing, &casts}) {
    EXPECT_LE(tokensRead(*input), kTokensPerByte * input->size() + kTokensSlack) << *input;
  }
}

// The error of a parse run on the compile stack, as the driver runs it; empty when it parses.
std::string nestingErrorOf(const std::string& source) {
  std::string text;
  common::runOnLargeStack([&] {
    try {
      parseTree(source);
    } catch (const ParseError& e) {
      text = e.text();
    }
  });
  return text;
}

TEST(ParserLimits, DeepNestingIsAnErrorNotACrash) {
  const std::string tooDeep = "Program is nested too deeply";
  for (const char* open : {"(", "[", "{", "!", "-", "a = ", "new ", "x ? y : ", "f(", "[{x:"}) {
    std::string source;
    for (int i = 0; i < 20000; ++i) source += open;
    EXPECT_EQ(nestingErrorOf(source), tooDeep) << open;
  }
  std::string types = "List";
  for (int i = 0; i < 20000; ++i) types += "<List";
  EXPECT_EQ(nestingErrorOf(types + " x;"), tooDeep);
  std::string modifiers;
  for (int i = 0; i < 20000; ++i) modifiers += "public ";
  EXPECT_EQ(nestingErrorOf(modifiers + "int x;"), tooDeep);
  // Moderate nesting is fine.
  std::string nested = "x = ";
  for (int i = 0; i < 100; ++i) nested += "(";
  nested += "1";
  for (int i = 0; i < 100; ++i) nested += ")";
  EXPECT_NO_THROW(parseTree(nested + ";"));
}

TEST(ParserLimits, LongOperatorChains) {
  std::string source = "x = a";
  for (int i = 0; i < 4000; ++i) source += " + a";
  std::unique_ptr<Program> program;
  common::runOnLargeStack([&] { program = parseTree(source + ";"); });
  ASSERT_EQ(program->body.size(), 1u);
  // The chain leans left: its first operand is the deepest node.
  const Node* node = static_cast<ExpressionStatement&>(*program->body[0]).expression.get();
  node = static_cast<const AssignmentExpression*>(node)->right.get();
  std::size_t links = 0;
  while (const auto* binary = nodeAs<BinaryExpression>(node)) {
    node = binary->left.get();
    ++links;
  }
  EXPECT_EQ(links, 4000u);
  common::runOnLargeStack([&] { program.reset(); });
}

}  // namespace
}  // namespace kelv::parser
