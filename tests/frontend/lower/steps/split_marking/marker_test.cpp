// Where the split marking puts its marks: on the outermost expression of the statement part
// whose lowering needs an operand evaluated once, and nowhere else.
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

const char* const kDeclarations = R"(external run;
enum Color { Red, Green }
class C {
  public int p; public byte small; public long big; public double real; public C? next; public int[] items;
  int m(int x) { return x; }
  property int size() { return p; }
  property void size(int value) { p = value; }
}
int f(int x, int y) { return x; }
int g() { return 1; }
C make() { return new C(); }
int[]? maybe() { return null; }
)";

std::string marks(const std::string& test) { return markedIn(std::string(kDeclarations) + test); }

struct Case {
  const char* test;
  const char* expected;
};

TEST(SplitMarker, MarksTheOutermostExpressionOfThePart) {
  const Case cases[] = {
      {"int test(C a, C? x) { return f(a.p, x?.p ?? 1); }", "f(a.p, x?.p ?? 1)"},
      // A nested function's statements get marks of their own; the call around it gets none.
      {"void test(C? x) { run(function() { return x?.p ?? 1; }); }", "x?.p ?? 1"},
      {"void test(C? a) { run(a?.p, 1); }", "run(a?.p, 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

TEST(SplitMarker, CompoundAssignmentsAndUpdates) {
  const Case cases[] = {
      {"void test() { C o = new C(); o.p += 1; }", ""},
      {"void test() { make().small += 1; }", "make().small += 1"},
      {"void test() { make().big += 1; }", ""},
      {"void test() { make().real += 1; }", ""},
      {"void test() { int i = 0; i++; }", ""},
      {"void test() { int i = 0; int y = 0; y = i++; }", "y = i++"},
      {"void test() { int i = 0; int y = 0; y = ++i; }", ""},
      {"void test(int? x) { x += 1; }", "x += 1"},
      {"void test(C? o) { o?.p = 1; }", "o?.p = 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

TEST(SplitMarker, PropertyAndArrayWrites) {
  const Case cases[] = {
      {"void test(C o) { o.size = g(); }", "o.size = g()"},
      {"void test(C o) { int x = 0; x = (o.size = 5); }", "x = (o.size = 5)"},
      {"void test(int[] a) { a[0] = g(); }", "a[0] = g()"},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

TEST(SplitMarker, LoopsAndCasts) {
  const Case cases[] = {
      {"void test(int[] arr) { for (int x in arr) { g(); } }", "arr"},
      {"void test() { Color c = (Color) g(); }", "(cast)g()"},
      {"void test(int v) { Color c = (Color) v; }", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

// ??, a checked cast and a checked array write hold what they evaluate twice in a temporary
// declared before the statement: no split, except where nothing can stand before the statement
// (a field initializer). An array write is split when its array or index could read otherwise
// after the value ran, or the value could write.
TEST(SplitMarker, TemporariesInsteadOfSplits) {
  const Case cases[] = {
      {"int test(int? x) { return f(1, x ?? g()); }", ""},
      {"int test() { return f(1, make().next?.p ?? g()); }", "f(1, make().next?.p ?? g())"},
      {"class D { int[] v = maybe() ?? []; }", "maybe() ?? []"},
      {"void test() { C c = (C) make().next; }", ""},
      {"class D { C c = (C) make().next; }", "(cast)make().next"},
      {"void test(int[] a, int?[] b, int i) { a[i] = (int) b[i + 1] * 2; }", ""},
      {"void test(int[] a, int i) { a[i] = i; }", ""},
      {"void test(C o, int i) { o.items[i] = 1; }", "o.items[i] = 1"},
      {"void test(int[] a, C o) { a[o.p] = 1; }", "a[o.p] = 1"},
      {"void test(int[] a, int i) { a[i] = make().p; }", "a[i] = make().p"},
      {"class D { int[] a = [1]; int+ w = (a[0] = 2); }", "(a[0] = 2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

// A variable read before a later operand of the same part writes it: the part is split so that
// the read value is saved. A write whose own operands did the reading, or a read after the write,
// needs nothing.
TEST(SplitMarker, AReadOverwrittenByALaterOperand) {
  const Case cases[] = {
      {"int test(int x) { return x + (x = 7); }", "x + (x = 7)"},
      {"bool test() { int x = 3; return x == (--x); }", "x == (--x)"},
      {"void test() { int v = 3; v += (++v); }", "v += (++v)"},
      {"void test(int[] a, int i) { a[i] = i++ + 1; }", "a[i] = i++ + 1"},
      {"void test(bool c, int a) { run(a != (c ? a-- : 0)); }", "run(a != ((c ? a-- : 0)))"},
      {"void test(int x) { x = x + 1; }", ""},
      {"void test(int x) { run(++x, x); }", ""},
      {"void test(C o) { run(o.p + (o.p = 1)); }", ""},
      // Each part on its own: a function written in it reads and writes for itself.
      {"void test(int x) { run(x, function() { x = 2; }); }", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(marks(c.test), c.expected) << c.test;
}

// Reading o[i] of an optional o tests o first: o must be evaluated once.
TEST(SplitMarker, IndexedReadOfAnOptionalCall) {
  EXPECT_EQ(marks("int?+ test() { return maybe()[0]; }"), "maybe()[0]");
  EXPECT_EQ(marks("int?+ test(int[]? a) { return a[0]; }"), "");
}

}  // namespace
}  // namespace kelv::frontend::testing
