// The main lowering walk on small programs, without the library unless a case needs it.
#include <gtest/gtest.h>

#include "tests/frontend/lower/steps/main/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

// One row of the table. The name becomes part of the test's name, and conversions may be null, in
// which case the log is not compared.
struct Case {
  const char* name;
  const char* source;
  const char* expected;
  const char* conversions;  // the conversions asked for, joined by " | "
};

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  // The separator is added only once there is text, so an empty log gives an empty string and two
  // entries give "a | b".
  for (const auto& item : items) text += (text.empty() ? "" : " | ") + item;
  return text;
}

// The variable a is declared as A but holds a D, so a cast of it to D needs a test at run time.
// Every expected text of a case with this prefix starts with the lowered forms of a, use and make;
// the classes themselves do not appear there.
const char* const kClasses =
    "class A { } class D : A { bool f() { return true; } }\n"
    "A a = new D(); void use(D d) { } A make() { return a; }\n";

// Property p reads and writes the field v, while s is a string property for the compound
// assignment on text. In the expected texts only "var o = new C();" remains of this prefix.
const char* const kProperty =
    "class C { int v; property int p() { return v; } property void p(int x) { v = x; } "
    "property string s() { return \"\"; } property void s(string x) { } }\n"
    "C o = new C();\n";

class MainPhaseText : public ::testing::TestWithParam<Case> {};

TEST_P(MainPhaseText, LowersTo) {
  Lowering lowering;
  // A source may begin with a two-character marker for shared declarations: "%P int a = o.p;"
  // becomes kProperty followed by " int a = o.p;". The marker must be at the very start, and a
  // source without one is used unchanged. The prefixes begin with "class", so the second test
  // cannot match what the first has inserted.
  std::string source = GetParam().source;
  if (source.rfind("%P", 0) == 0) source = kProperty + source.substr(2);
  if (source.rfind("%C", 0) == 0) source = kClasses + source.substr(2);
  // Runs without the library, so a row can use only what the language itself offers. The assertion
  // ends the case here when the source does not check, as there is no lowered tree to compare
  // then.
  ASSERT_TRUE(lowering.run(source, false));
  EXPECT_EQ(lowering.text(), GetParam().expected);
  // Null means that the row makes no statement about conversions; an empty string would demand
  // that none was asked for.
  if (GetParam().conversions) {
    EXPECT_EQ(joined(lowering.conversions.log), GetParam().conversions);
  }
}

// The names t1, t2 and so on are numbered by first appearance in the text and also stand for
// static members and the functions called with an error. A temporary keeps the old value: with x =
// 200, "y = x++" sets t1 to 200, x to 201 and y to 200. In TargetBeforeValue array and index are
// held first, so arr[0] receives 0 although i is 1 by then. A do-while test moves to the head of
// the loop behind a flag that is false in the first round, so the body still runs once untested.
const Case kCases[] = {
    // Narrow integers, bool and properties are spelled out so that the sum can be converted.
    {"ByteIncrementStatement", "byte x = 200; x++;", "var x = 200; x = (x + 1);",
     "200 -> byte [1] | (x + 1) -> byte [1]"},
    {"ByteIncrementValueUsed", "byte x = 200; byte y = x++;", "var x = 200; var t1 = x; x = (t1 + 1); var y = t1;",
     nullptr},
    {"IntCompound", "int a = 1; int b = 2; a -= b;", "var a = 1; var b = 2; a = (a - b);", nullptr},
    {"FloatCompoundStays", "float a = 1; float b = 2; a -= b;", "var a = 1; var b = 2; a -= b;", nullptr},
    {"BoolCompound", "bool f = true; bool g = false; f &= g;", "var f = true; var g = false; f = (f & g);", nullptr},
    {"DoubleIncrementStays", "double d = 1; d++;", "var d = 1; d++;", nullptr},
    {"DefaultInitializers", "int i; string s; bool b; double d;", "var i = 0; var s = ''; var b = false; var d = 0;",
     nullptr},
    {"PropertyRead", "%P int a = o.p;", "var o = new C(); var a = o.p();", nullptr},
    {"PropertyWriteStatement", "%P o.p = 5;", "var o = new C(); var t1 = 5; o.p(t1);", nullptr},
    {"PropertyWriteValueUsed", "%P int b = (o.p = 6);", "var o = new C(); var t1 = 6; o.p(t1); var b = (t1);", nullptr},
    {"PropertyCompound", "%P o.p += 2;", "var o = new C(); o.p((o.p() + 2));", nullptr},
    {"StringPropertyCompound", "%P string t = \"x\"; o.s += t; string v = \"\"; v += t;",
     "var o = new C(); var t = \"x\"; o.s((o.s() + t)); var v = \"\"; v += t;", nullptr},
    {"PropertyIncrementValueUsed", "%P int c = o.p++;", "var o = new C(); var t1 = o.p(); o.p((t1 + 1)); var c = t1;",
     nullptr},
    {"StaticMembers", "class S { public static int f = 1; static int m() { return 2; } }\nint a = S.f; int b = S.m();",
     "var a = t1; var b = t2();", nullptr},
    {"ElseIfTemporaries", "byte x = 1; int a = 0; if (a == 0) a = 1; else if (x++ == 2) a = 2;",
     "var x = 1; var a = 0; if ((a == 0)) a = 1; else { var t1 = x; x = (t1 + 1); if ((t1 == 2)) a = 2; }", nullptr},
    {"UnbracedForBody", "byte x = 1; byte y = 0; for (int i = 0; i < 3; i += 1) y = x++;",
     "var x = 1; var y = 0; for (var i = 0; (i < 3); i = (i + 1)) { var t1 = x; x = (t1 + 1); y = t1; }", nullptr},
    {"WhileTestRunsEveryTime", "byte x = 1; while (x++ < 10) { }",
     "var x = 1; while (true) { var t1 = x; x = (t1 + 1); if (!(t1 < 10)) { break; } }", nullptr},
    {"DoWhileTest", "byte x = 1; do { } while (x++ < 10);",
     "var x = 1; var t1 = false; do { if (t1) { var t2 = x; x = (t2 + 1); if (!(t2 < 10)) { break; } } t1 = true; } "
     "while (true);",
     nullptr},
    {"ForTestAndUpdate", "byte x = 1; byte y = 1; for (; x++ < 10; y = x++) { }",
     "var x = 1; var y = 1; var t1 = false; for (; true; ) { if (t1) { var t2 = x; x = (t2 + 1); y = t2; } t1 = true; "
     "var t3 = x; x = (t3 + 1); if (!(t3 < 10)) { break; } }",
     nullptr},
    // Each statement's queue lands right before it, with the statements that queue nothing kept in place.
    {"QueuesOfOneList", "byte x = 1; byte a = x++; int k = 0; byte b = x++; byte c = x++; k = 1;",
     "var x = 1; var t1 = x; x = (t1 + 1); var a = t1; var k = 0; var t2 = x; x = (t2 + 1); var b = t2; var t3 = x; x "
     "= (t3 + 1); var c = t3; k = 1;",
     nullptr},
    {"SwitchHeadInBranch", "byte x = 1; bool c = true; if (c) switch (x++) { case 1: break; }",
     "var x = 1; var c = true; if (c) { var t1 = x; x = (t1 + 1); switch (t1) { case 1: break; } }", nullptr},
    {"TargetBeforeValue", "int[] arr = [1, 2]; int i = 0; arr[i] = i++;",
     "var arr = [1, 2]; var i = 0; var t1 = arr; var t2 = i; var t3 = i; i = (t3 + 1); t1[t2] = t3;", nullptr},
    {"CompoundIndexOnce", "byte[] arr = [1, 2]; int i = 0; arr[i++] += 1;",
     "var arr = [1, 2]; var i = 0; var t1 = i; i = (t1 + 1); arr[t1] = (arr[t1] + 1);", nullptr},
    // A checked cast is tested where it is evaluated, never before the statement.
    {"GuardedCastInConditional", "%C D? d = a instanceof D ? (D) a : null;",
     "var a = new D(); function use() {  } function make() { return a; } var d = ((a instanceof D) ? cast<D>(((a "
     "instanceof D) ? a : t1(new Error()))) : null);",
     nullptr},
    {"GuardedCastInLogical", "%C bool b = a instanceof D && ((D) a).f();",
     "var a = new D(); function use() {  } function make() { return a; } var b = ((a instanceof D) && (cast<D>(((a "
     "instanceof D) ? a : t1(new Error())))).f());",
     nullptr},
    {"CastInUnbracedBranch", "%C bool c = false; if (c) use((D) a);",
     "var a = new D(); function use() {  } function make() { return a; } var c = false; if (c) use(cast<D>(((a "
     "instanceof D) ? a : t1(new Error()))));",
     nullptr},
    {"CastOfCallHeldInTemp", "%C D d = (D) make();",
     "var a = new D(); function use() {  } function make() { return a; } var t1; var d = cast<D>((t1 = make(), ((t1 "
     "instanceof D) ? t1 : t2(new Error()))));",
     nullptr},
    {"UpCastUnchecked", "%C D e = new D(); A b = (A) e;",
     "var a = new D(); function use() {  } function make() { return a; } var e = new D(); var b = cast<A>(e);",
     nullptr},
    {"OptionalNarrowing", "int? n = null; int m = (int) n;",
     "var n = null; var m = cast<int>(((n == null) ? t1(new Error()) : n));", nullptr},
};

// Each row becomes a test of its own, named after the row. GoogleTest needs these names to be
// unique, not empty and made of letters, digits and underscores only, so a new row must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Cases, MainPhaseText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::frontend::testing
