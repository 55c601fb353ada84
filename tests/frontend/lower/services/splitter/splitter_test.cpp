// The splitter on statement parts marked by hand (every part of the function `test`): where the
// temporaries go and in which order the operands are evaluated.
#include "parser/ast/phase_flags.h"
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

const char* const kDeclarations = R"(external run;
class C { public int b; public int p; int m(int x, int y) { return x; } }
int f(int x, int y) { return x; }
int g() { return 1; }
int h() { return 2; }
int i() { return 0; }
int p() { return 3; }
bool q() { return true; }
int? n() { return null; }
)";

std::string split(const std::string& test) {
  return loweredFunction(std::string(kDeclarations) + test, kMarkAll | kSplit);
}

struct Case {
  const char* test;
  const char* expected;
};

TEST(Splitter, OperandsMoveIntoTemporariesInEvaluationOrder) {
  const Case cases[] = {
      // The callee and a parameter stay; a field read and a call move out.
      {"void test(C a, int x) { x = f(a.b, g()); }", "var t1 = a.b; var t2 = g(); var t3 = f(t1, t2); x = t3;"},
      // A local variable is read into a temporary first, then its field.
      {"void test() { C a = new C(); int x = 0; x = f(a.b, g()); }",
       "var t1 = new C(); var a = t1; var x = 0; var t2 = a; var t3 = t2.b; var t4 = g(); var t5 = f(t3, t4); x = t5;"},
      // The target's object and index are evaluated before the value, as JavaScript does.
      {"void test(int[] a) { int[] b = a; b[i()] = h(); }",
       "var b = a; var t1 = b; var t2 = i(); var t3 = h(); t1[t2] = t3;"},
      // A method call keeps its receiver: the object moves out, the member access stays.
      {"void test(C c) { c.m(g(), h()); }", "var t1 = g(); var t2 = h(); c.m(t1, t2);"},
      {"int test() { return f(g(), h()); }", "var t1 = g(); var t2 = h(); var t3 = f(t1, t2); return t3;"},
      // Literals and names of functions and classes never move.
      {"void test() { f(1, 2); }", "f(1, 2);"},
      {"void test() { C c = new C(); }", "var t1 = new C(); var c = t1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

TEST(Splitter, ACompoundAssignmentReadsItsTargetBeforeTheValue) {
  const Case cases[] = {
      {"void test() { int x = 0; x += g(); }", "var x = 0; var t1 = x; var t2 = g(); x = t1 + t2;"},
      {"void test(C c) { c.p -= g(); }", "var t1 = c.p; var t2 = g(); c.p = t1 - t2;"},
      {"void test() { C c = new C(); c.p *= g(); }",
       "var t1 = new C(); var c = t1; var t2 = c; var t3 = t2.p; var t4 = g(); t2.p = t3 * t4;"},
      // An element is read after its object and index; it keeps the compound operator, which the
      // later passes guard and spell out from that read.
      {"void test(int[] a) { int[] b = a; b[i()] += h(); }",
       "var b = a; var t1 = b; var t2 = i(); var t3 = t1[t2]; var t4 = h(); t1[t2] += t4;"},
      {"int+ test(int[] a) { return a[0] -= g(); }", "var t1 = a[0]; var t2 = g(); var t3 = a[0] -= t2; return t3;"},
      // An element of an element that may be missing is not read ahead of its guard, and the
      // value runs only when that element is there.
      {"void test(int[][] a) { a[0][1] += g(); }", "var t1 = a[0]; if (t1 != null) { var t2 = g(); } t1[1] += t2;"},
      // A value that needs no statement leaves the operator as it is.
      {"void test() { int x = 0; x += 1; }", "var x = 0; x += 1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

TEST(Splitter, AnElementReadAheadIsWhatItsGuardTests) {
  const Case cases[] = {
      {"void test(int[] a) { int[] b = a; b[i()] += h(); }",
       "var b = a; var t1 = b; var t2 = i(); var t3 = t1[t2]; var t4 = h(); if (t3 != null) { t1[t2] += t4; }"},
      {"void test(Dictionary<string> d) { d['k'] += q() ? 'a' : 'b'; }",
       "var t1 = d['k']; var t2 = q(); var t3 = (t2 ? 'a' : 'b'); if (t1 != null) { d['k'] += t3; }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loweredFunction("import System;\n" + std::string(kDeclarations) + c.test, kMarkAll | kSplit | kNullable,
                              "test", true),
              c.expected)
        << c.test;
  }
}

TEST(Splitter, BranchesRunTheirStatementsOnlyWhenTaken) {
  const Case cases[] = {
      {"int test(bool c) { bool d = c; return d ? p() : 1; }",
       "var d = c; var t1 = d; if (t1) { var t2 = p(); } var t3 = (t1 ? t2 : 1); return t3;"},
      {"int test(bool c) { bool d = c; return d ? 2 : 1; }",
       "var d = c; var t1 = d; var t2 = (t1 ? 2 : 1); return t2;"},
      {"bool test(bool c) { bool a = c; return a || q(); }",
       "var a = c; var t1 = a; if (!t1) { var t2 = q(); } var t3 = t1 || t2; return t3;"},
      {"bool test(bool c) { bool a = c; return a && q(); }",
       "var a = c; var t1 = a; if (t1) { var t2 = q(); } var t3 = t1 && t2; return t3;"},
      // ?? needs its right side only for a null left side.
      {"int test() { return n() ?? g(); }",
       "var t1 = n(); if (t1 == null) { var t2 = g(); } var t3 = t1 ?? t2; return t3;"},
      // ?= its value only for a null target, a compound operator on an optional target only
      // for one that is there.
      {"void test() { int? x = n(); x ?= g(); }",
       "var t1 = n(); var x = t1; if (x == null) { var t2 = g(); } x ?= t2;"},
      {"void test() { int? x = n(); x += g(); }",
       "var t1 = n(); var x = t1; if (x != null) { var t2 = g(); } x += t2;"},
      // What a call or a write through an absent object would use runs only when it is there.
      {"void test(C? o) { run(o?.m(g(), 1)); }", "if (o != null) { var t1 = g(); } var t2 = o?.m(t1, 1); run(t2);"},
      {"void test(C? o) { o?.p = g(); }", "if (o != null) { var t1 = g(); } o?.p = t1;"},
      {"void test(C? o) { o?.p += g(); }", "if (o != null) { if (o.p != null) { var t1 = g(); } } o?.p += t1;"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

// A parameter that the expression writes is saved where it is read, as a local is.
TEST(Splitter, AWrittenParameterIsSavedLikeALocal) {
  const Case cases[] = {
      {"int test(int x) { return x + (x = g()); }",
       "var t1 = x; var t2 = g(); var t3 = x = t2; var t4 = t1 + (t3); return t4;"},
      {"int test(int x, int y) { return y + (x = g()); }",
       "var t1 = g(); var t2 = x = t1; var t3 = y + (t2); return t3;"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

TEST(Splitter, StatementsOfANestedStatementStayInsideIt) {
  const Case cases[] = {
      {"int test(bool x, int y) { if (x) return f(g(), y); return 0; }",
       "if (x) { var t1 = g(); var t2 = f(t1, y); return t2; } return 0;"},
      // An else-if test is evaluated only when the first test failed.
      {"void test(bool a) { if (a) g(); else if (q()) h(); }", "if (a) g(); else { var t1 = q(); if (t1) h(); }"},
      {"void test(bool a) { while (a) if (q()) g(); }", "while (a) { var t1 = q(); if (t1) g(); }"},
      {"void test(bool a) { if (a) switch (g()) { case 1: h(); } }",
       "if (a) { var t1 = g(); switch (t1) { case 1: h(); } }"},
      // A loop whose header needs statements keeps them inside the branch that holds it.
      {"void test(bool a) { if (a) for (int k = 0; k < g(); k++) h(); }",
       "if (a) { var t1 = false; for (var k = 0; true; ) { if (t1) { var t2 = k++; t2; } t1 = true; var t3 = k; "
       "var t4 = g(); var t5 = t3 < t4; if (!t5) { break; } h(); } }"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

TEST(Splitter, LoopConditionsAreEvaluatedOnEveryIteration) {
  const Case cases[] = {
      {"void test() { while (q()) g(); }", "while (true) { var t1 = q(); if (!t1) { break; } g(); }"},
      {"void test() { do g(); while (q()); }",
       "var t1 = false; do { if (t1) { var t2 = q(); if (!t2) { break; } } t1 = true; g(); } while (true);"},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.test), c.expected) << c.test;
}

TEST(Splitter, UnmarkedProgramsAreLeftAlone) {
  const char* test = "int test(C a) { int x = f(a.b, g()); return a.m(x, h()) ?? 1; }";
  EXPECT_EQ(loweredFunction(std::string(kDeclarations) + test, kSplit),
            loweredFunction(std::string(kDeclarations) + test, 0));
}

// The text of every body of the main program after marking and splitting, the splitter
// guided by the marker's record of what holds marks or walking everything.
std::string markedAndSplit(const std::string& program, bool guided, bool split = true) {
  Lowering lowering;
  if (!lowering.load(std::string(kDeclarations) + program)) return "front end failed: " + lowering.errors;
  const MarkerRecord marked = runMarker(lowering.programs(), lowering.modifiers, *lowering.compiler->getStdlibSymbols(),
                                        *lowering.utils, *lowering.helper, *lowering.closures);
  auto splitter = createAstSplitter(*lowering.helper, lowering.modifiers);
  if (split && guided) splitter->split(lowering.programs(), marked.split);
  if (split && !guided) splitter->split(lowering.programs());
  BodyTexts texts;
  lowering.main().accept(texts);
  return texts.result;
}

// Leaving out the declarations without marks changes nothing, wherever the marks lie: in a
// method, a constructor, a function nested in another, a field initializer or at top level.
TEST(Splitter, DeclarationsWithoutMarksAreSkippedWithoutEffect) {
  const char* const programs[] = {
      "class D { int a() { return f(g(), h()); } int b(C? x) { return x?.p ?? g(); } }",
      "class D { D(C? x) { int y = x?.p ?? g(); } int c() { return f(g(), h()); } }",
      "int outer(C? x) { int inner() { return x?.p ?? g(); } return inner(); } int plain() { return f(g(), h()); }",
      "class D { int v = n() ?? g(); int w = f(g(), h()); }",
      "C? top = null; int t = top?.p ?? g(); int u = f(g(), h());",
  };
  for (const char* program : programs) {
    const std::string guided = markedAndSplit(program, true);
    EXPECT_EQ(guided, markedAndSplit(program, false)) << program;
    EXPECT_NE(guided, markedAndSplit(program, true, false)) << "nothing was split in " << program;
  }
}

TEST(Splitter, TemporariesOfAFunctionExpressionStayInIt) {
  const char* test = "void test() { run(function() { return f(g(), h()); }); }";
  EXPECT_EQ(split(test),
            "var t1 = function() { var t2 = g(); var t3 = h(); var t4 = f(t2, t3); return t4; }; run(t1);");
}

}  // namespace
}  // namespace kelv::frontend::testing

namespace kelv::frontend::testing {
namespace {

// Statement parts that no statement can precede: what they need moves into a function called
// in their place.
class DeclaratorFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit DeclaratorFinder(std::string name) : name_(std::move(name)) {}
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::VariableDeclarator& node) override {
    if (found == nullptr && node.name && node.name->name.str() == name_) found = &node;
    visitChildren(node);
  }
  parser::VariableDeclarator* found = nullptr;

 private:
  std::string name_;
};

TEST(Splitter, AFieldInitializerBecomesACalledFunction) {
  Lowering lowering;
  ASSERT_TRUE(lowering.load(std::string(kDeclarations) + "class D { int v = n() ?? g(); }")) << lowering.errors;
  lowering.run(kMark | kSplit);
  DeclaratorFinder finder("v");
  lowering.main().accept(finder);
  ASSERT_NE(finder.found, nullptr);
  TreeText text;
  EXPECT_EQ(text.of(finder.found->init.get()),
            "function() { var t1 = n(); if (t1 == null) { var t2 = g(); } var t3 = t1 ?? t2; return t3; }()");
  EXPECT_TRUE(phase_flags::isSplitWrapperCall(*finder.found->init));
}

TEST(Splitter, DelegationArgumentsBecomeCalledFunctions) {
  const char* source = R"(
class B { B(int x) {} }
class D : B { D(C? c) { super(c?.p ?? g()); } }
)";
  Lowering lowering;
  ASSERT_TRUE(lowering.load(std::string(kDeclarations) + source)) << lowering.errors;
  lowering.run(kMark | kSplit);
  auto constructors = collectConstructors(lowering.main());
  ASSERT_FALSE(constructors.empty());
  TreeText text;
  EXPECT_EQ(text.of(constructors.back()->body->body.front().get()),
            "super(function() { var t1 = c?.p; if (t1 == null) { var t2 = g(); } var t3 = t1 ?? t2; return t3; }());");
}

TEST(Splitter, ALoopTargetThatNeedsSplittingBecomesAVariable) {
  EXPECT_EQ(split("void test(C o, int[] d) { for (o.p in d) g(); }"), "for (var t1 in d) { o.p = t1; g(); }");
}

// A label stays on its loop; what the loop header needs goes before the labelled statement.
TEST(Splitter, LabelsStayOnTheirLoops) {
  EXPECT_EQ(split("void test() { outer: for (int k = g(); k < 3; k++) { continue outer; } }"),
            "var t1 = g(); var t2 = false; outer: for (var k = t1; true; ) { if (t2) { var t3 = k++; t3; } t2 = true; "
            "var t4 = k; var t5 = t4 < 3; if (!t5) { break; } <ContinueStatement> }");
}

}  // namespace
}  // namespace kelv::frontend::testing
