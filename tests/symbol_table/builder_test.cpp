/*
 * Parses small programs and checks the scopes and symbols the builder makes, along with the
 * records it leaves for linking. Most cases compare the text from dump(); the others look at scope
 * pointers, symbols and tables directly. A table is built either during the parse or by a later
 * buildSymbolTable call on a program parsed without one. That later call can also record which
 * references stayed unresolved and reuse the record for the same source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/arena.h"
#include "parser/ast/visitor.h"
#include "parser/build_symbol_table.h"
#include "parser/parse.h"
#include "parser/symbol_table_builder.h"
#include "tests/symbol_table/dump.h"
#include "tests/symbol_table/support.h"

namespace kelv::symbol_table::testing {
namespace {

// The name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores. The expected text is compared exactly, down to the final newline.
struct DumpCase {
  const char* name;
  const char* source;
  const char* expected;
};

// In the expected texts a scope lists its symbols first and its child scopes after them, two
// blanks deeper. Parameters sit in one block and the function body's locals in another below it. A
// name declared again stays a single entry in its scope but is repeated under "declared", as with
// the two functions and the variable called f. Constructors are gathered under <this>, a static
// one under <this-static>. Under "structs" a nested class comes before the class around it.
const DumpCase kDumpCases[] = {
    {"QualifiedNames",
     R"(module A {
  module B {
    class C {
      int x;
      void m(int p) { int local = p; }
    }
  }
})",
     R"(global
  A: Module A
  A
    B: Module A.B
    A.B
      C: Class A.B.C
      A.B.C
        x: Entity A.B.C.x
        m: Entity A.B.C.m
        block
          p: Entity p
          block
            local: Entity local
declared: A, B, C, x, m, p, local
structs: class C
)"},
    {"DottedModuleNameNests", R"(module A.B { class C { } })",
     R"(global
  A: Module A
  A
    B: Module A.B
    A.B
      C: Class A.B.C
      A.B.C
declared: A, B, C
structs: class C
)"},
    {"OverloadsAndConstructorGroups",
     R"(class C {
  C() {}
  C(int a) {}
  static C() {}
}
void f() {}
void f(int x) {}
var f;)",
     R"(global
  C: Class C
  f: Overloaded f [f/0 f/1]
  C
    <this>: Overloaded C.<this> [C.<this>/0 C.<this>/1]
    <this-static>: Entity C.<this-static>
    block
      a: Entity a
  block
    x: Entity x
declared: C, a, f, f, x, f
structs: class C
)"},
    {"NamesLeftForTheLinker",
     R"(import Lib.Thing;
external $;
int x = x;
y = 1;
var o = x.field;
var q = $.fn;
class G<T> : Base { T item; }
class H : Inner { class Inner {} })",
     R"(global
  $: Entity $
  x: Entity x
  o: Entity o
  q: Entity q
  G: Class G
  H: Class H
  G
    item: Entity G.item
    T: GenericParameter G.T
  H
    Inner: Class H.Inner
    H.Inner
declared: $, x, o, q, G, item, H, Inner
unresolved: y, x
unresolved types: T, Base
structs: class G, class Inner, class H
)"},
    {"FunctionExpressionsAndLabels",
     R"(var g = function named() {};
var h = function() {};
outer: while (true) { break outer; })",
     R"(global
  g: Entity g
  h: Entity h
  block
    named: Entity named
  block
    <anonymous>: Entity <anonymous>
  block
    outer: Label outer
declared: g, named, h
)"},
    {"ModuleDeclaredTwiceInOneFile",
     R"(module A { class X {} }
module A { class Y {} })",
     R"(global
  A: Module A
  A
    X: Class A.X
    Y: Class A.Y
    A.X
    A.Y
declared: A, X, A, Y
structs: class X, class Y
)"},
    {"EnumCatchAndLoopScopes",
     R"(enum Color { Red, Green = 2 }
try { } catch (e) { var inCatch = e; }
for (var k in o) { })",
     R"(global
  Color: Enum Color
  Color
    Red: Entity Color.Red
    Green: Entity Color.Green
  block
    e: Entity e
    block
      inCatch: Entity inCatch
  block
    k: Entity k
declared: Color, e, inCatch, k
unresolved: o
)"},
};

// Adds nothing to the base; it gives the parameterised test a suite name and its parameter type.
class BuilderDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(BuilderDump, MatchesExpected) {
  auto program = parseSource(GetParam().source);
  ASSERT_TRUE(program);
  // dump() dereferences the table, so the test has to stop here when there is none.
  ASSERT_TRUE(program->symbolTable);
  EXPECT_EQ(dump(*program), GetParam().expected) << GetParam().source;
}

// The generator puts the case name into the test name, as in
// Sources/BuilderDump.MatchesExpected/QualifiedNames, so that one case can be filtered for.
INSTANTIATE_TEST_SUITE_P(Sources, BuilderDump, ::testing::ValuesIn(kDumpCases),
                         [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

// Every node the builder walks knows its scope.
class ScopeChecker : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
// Defines one override for each node type in the visit order. It notes the node if its scope is
// missing and then goes on to the children, so one bad node does not hide those below it. The
// scope is a weak pointer: expired() is true both when it was never set and when the scope has
// been destroyed, so the program's table must be alive during the walk.
#define KELV_CHECK_VISIT(Name)                                    \
  void visit(parser::Name& node) override {                       \
    if (node.scope.expired()) missing.push_back(node.typeName()); \
    visitChildren(node);                                          \
  }
  KELV_VISIT_ORDER(KELV_CHECK_VISIT)
#undef KELV_CHECK_VISIT

  std::vector<std::string> missing;
};

TEST(Builder, StampsEveryNodeWithItsScope) {
  // A node kind is checked only if this source contains it, so a new kind of statement or
  // expression needs an example here.
  auto program = parseSource(R"(
module M {
  class C<T> : Base {
    int field = 1;
    C(int a) { field = a; }
    T get(...int rest) { for (var i = 0; i < 3; i++) { if (i > 1) { continue; } } return null; }
  }
  interface I { void run(); }
  enum E { One = 1 }
  external $, jq = 2;
  void f(void(int x) cb) {
    var g = function(int y) { return y * 2; };
    switch (1) { case 1: break; default: }
    do { } while (false);
    while (true) { with ($) { } }
    try { throw 1; } catch (e) { } finally { }
    foreach (var k in [1, 2]) { }
    lbl: for (var p in {a: 1}) { }
    var s = "s", n = null, t = this;
  }
})");
  ASSERT_TRUE(program);
  ScopeChecker checker;
  program->accept(checker);
  // The message lists the type names of the nodes that were left without a scope.
  EXPECT_TRUE(checker.missing.empty()) << ::testing::PrintToString(checker.missing);
}

TEST(Builder, LoopNodeScopesAndFunctionScopes) {
  auto program = parseSource(R"(
void f(int a) { }
for (var p in o) { }
foreach (var q in o) { })");
  ASSERT_TRUE(program);
  auto& global = program->symbolTable->globalScope;
  // The cast relies on the order of the statements in the source: function, for-in, foreach.
  auto& function = static_cast<parser::FunctionDeclaration&>(*program->body[0]);
  // The function node carries the scope it is declared in, while its parameters carry the
  // function's own scope, one level below.
  EXPECT_EQ(function.scope.lock(), global);
  ASSERT_TRUE(function.params[0]->scope.lock());
  EXPECT_EQ(function.params[0]->scope.lock()->parent.lock(), global);
  // The body block stands in the function's scope and opens one of its own below it.
  EXPECT_EQ(function.body->scope.lock(), function.params[0]->scope.lock());

  auto* forIn = program->body[1].get();
  auto* forEach = program->body[2].get();
  ASSERT_EQ(forIn->kind, parser::NodeKind::ForInStatement);
  ASSERT_EQ(forEach->kind, parser::NodeKind::ForEachStatement);
  // A for-in node is stamped with the scope that holds its variable, whereas a foreach node keeps
  // the scope it stands in. Code that looks up names from a loop node has to allow for the
  // difference.
  EXPECT_NE(forIn->scope.lock(), global);
  EXPECT_EQ(forIn->scope.lock()->parent.lock(), global);
  EXPECT_TRUE(forIn->scope.lock()->find("p"));
  EXPECT_EQ(forEach->scope.lock(), global);
}

TEST(Builder, DuplicatesGetUnregisteredSymbols) {
  auto program = parseSource(R"(
var f;
void f() {}
module A { class X {} }
module A { class Y {} })");
  ASSERT_TRUE(program);
  auto& global = *program->symbolTable->globalScope;
  auto& variable = static_cast<parser::VariableStatement&>(*program->body[0]);
  auto& function = static_cast<parser::FunctionDeclaration&>(*program->body[1]);
  ASSERT_TRUE(function.getSymbol());
  // The first declaration keeps the name. The function still gets a symbol of its own, reachable
  // from its node but not through the scope.
  EXPECT_EQ(global.find("f"), variable.declaration->declarations[0]->getSymbol());
  EXPECT_NE(global.find("f"), function.getSymbol());
  EXPECT_EQ(function.getSymbol()->name, "f");

  auto& first = static_cast<parser::ModuleDeclaration&>(*program->body[2]);
  auto& second = static_cast<parser::ModuleDeclaration&>(*program->body[3]);
  // The cast does not check the kind and passes null through, so the assertion below also covers a
  // declaration without a symbol.
  auto firstModule = std::static_pointer_cast<Module>(first.getSymbol());
  auto secondModule = std::static_pointer_cast<Module>(second.getSymbol());
  ASSERT_TRUE(firstModule && secondModule);
  EXPECT_NE(firstModule, secondModule);
  EXPECT_EQ(global.find("A"), firstModule);
  // Two Module objects share one member scope, which is how X and Y end up side by side. The
  // scope's owner remains the first module, the one that the global lookup finds.
  EXPECT_EQ(firstModule->memberScope, secondModule->memberScope);
  EXPECT_EQ(firstModule->memberScope->owner, firstModule.get());
  EXPECT_EQ(secondModule->name, "A");
}

// The file's names are gathered while its table is built, statement by statement as a parse
// hands them over, and let go once the program is finished.
TEST(Builder, ExternalNamesAndSeenNames) {
  // Declared first and therefore destroyed last, after the program and the builder.
  common::ArenaScope compilation(nullptr);
  auto program = parser::parse(R"(
external $, jq = 1;
var local = function named() {};
use(local);)",
                               "a.kelv", parser::NoSymbolTablesOption);
  ASSERT_TRUE(program);
  parser::SymbolTableBuilder builder;
  for (auto& statement : program->body) builder.visitTopLevel(statement);
  // This reference is taken before finishProgram hands the table to the program. It stays good
  // because the same object is passed on, which the pointer comparison below confirms.
  const auto& table = *builder.symbolTable;
  for (const char* name : {"$", "jq", "local", "named", "use"}) EXPECT_TRUE(table.names.count(name)) << name;
  // No identifier in the source is called a.
  EXPECT_FALSE(table.names.count("a"));
  builder.finishProgram(*program);
  EXPECT_EQ(program->symbolTable.get(), &table);
  EXPECT_TRUE(table.names.empty());
  EXPECT_FALSE(table.names.count("use"));
  // Unlike the seen names, the external names outlast finishProgram.
  EXPECT_EQ(table.externalNames, (std::unordered_set<std::string>{"$", "jq"}));
  EXPECT_TRUE(program->body[0]->isExternal());

  auto parsed = parseSource("var seen = 1;");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->symbolTable->names.empty());
}

// References that resolve within the file and references left to the link step, in visit
// order: locals and parameters, a module member found and one missing, an outer name, types.
constexpr const char* kReferencesSource = R"(module M { class C { } }
var a = 1;
a;
b;
M.C;
M.D;
function g(int p) { return p + q; }
T t;
M.C c;)";

std::unique_ptr<parser::Program> parseWithoutTable(const char* source) {
  auto program = parser::parse(source, "a.kelv", parser::NoSymbolTablesOption);
  // An ASSERT would need a function returning void. A failed parse is reported here, and the null
  // program is still returned.
  EXPECT_TRUE(program);
  return program;
}

// Gives the reference result for the tests below: a table built by plain look-up, without any
// record.
std::string lookedUp(const char* source) {
  auto program = parseWithoutTable(source);
  parser::buildSymbolTable(*program);
  return dump(*program);
}

TEST(Builder, RecordedReferencesAreTheLookupsOutcome) {
  common::ArenaScope compilation(nullptr);
  auto program = parseWithoutTable(kReferencesSource);
  parser::RecordedReferences record;
  parser::buildSymbolTable(*program, record);
  // a, b, M (of M.C), M (of M.D), p, q, T, M (of the type M.C)
  EXPECT_EQ(record.count, 8u);
  // Ordinals count from 0 in visit order: b is 1, q is 5 and T is 6. Ordinal 3 is the M of M.D,
  // left open because M has no member D, although M itself is declared.
  EXPECT_EQ(record.unresolved, (std::vector<std::uint32_t>{1, 3, 5, 6}));
  // Recording must not change the table that is built.
  EXPECT_EQ(dump(*program), lookedUp(kReferencesSource));

  auto again = parseWithoutTable(kReferencesSource);
  // A fresh parse of the same source meets its references in the same order, so the ordinals fit
  // and the call returns true.
  EXPECT_TRUE(parser::buildSymbolTable(*again, record.view()));
  EXPECT_EQ(dump(*again), dump(*program));
}

// A table that does not fit its program must not decide a single reference.
TEST(Builder, KnownReferencesThatDoNotFitAreLookedUp) {
  common::ArenaScope compilation(nullptr);
  parser::RecordedReferences record;
  // The program is gone at the end of this statement. The record can outlive it because it holds
  // numbers and no nodes.
  parser::buildSymbolTable(*parseWithoutTable(kReferencesSource), record);
  parser::RecordedReferences other;
  parser::buildSymbolTable(*parseWithoutTable("x; var y = x; y; z;"), other);
  // A fitting table has the exact count, 8, and strictly ascending ordinals from 0 to 7. Each case
  // breaks one of these conditions, except the last, which is a valid record of a different
  // source.
  const struct {
    const char* name;
    std::vector<std::uint32_t> unresolved;
    std::uint32_t count;
  } cases[] = {
      {"one reference more", record.unresolved, record.count + 1},
      {"one reference fewer", record.unresolved, record.count - 1},
      {"an ordinal beyond the references", {1, 3, 5, 6, 8}, record.count},
      {"ordinals out of order", {1, 5, 3, 6}, record.count},
      {"an ordinal twice", {1, 3, 3, 5, 6}, record.count},
      {"another program's", other.unresolved, other.count},
  };
  const std::string expected = lookedUp(kReferencesSource);
  for (const auto& one : cases) {
    auto program = parseWithoutTable(kReferencesSource);
    // Only a pointer and a length are passed, so the vector in the case must stay unchanged during
    // the call.
    const parser::KnownReferences known{one.count, one.unresolved.data(), one.unresolved.size()};
    // False reports that the table was rejected, not that building failed: the result must equal
    // the plain look-up, with nothing kept from the entries read before the misfit showed.
    EXPECT_FALSE(parser::buildSymbolTable(*program, known)) << one.name;
    EXPECT_EQ(dump(*program), expected) << one.name;
  }
}

TEST(Builder, BuildingTwiceIsAnInternalError) {
  auto program = parseSource("var x = 1;");
  ASSERT_TRUE(program);
  // The parse above has already built the table.
  EXPECT_THROW(parser::buildSymbolTable(*program), std::runtime_error);
}

TEST(Builder, NoTableWhenTheCallerAsksForNone) {
  auto program = parser::parse("var x = 1;", "a.kelv", parser::NoSymbolTablesOption);
  ASSERT_TRUE(program);
  EXPECT_FALSE(program->symbolTable);
  // Without a table from the parse, a single later call is allowed and fills it in.
  parser::buildSymbolTable(*program);
  ASSERT_TRUE(program->symbolTable);
  EXPECT_TRUE(program->symbolTable->globalScope->find("x"));
}

}  // namespace
}  // namespace kelv::symbol_table::testing
