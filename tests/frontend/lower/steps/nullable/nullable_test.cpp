// The nullable lowering on sample functions: the conditionals and `if` statements that replace
// ?., ??, ?= and writes through or into optional values.
#include "tests/frontend/lower/services/splitter/lowering_run.h"

namespace kelv::frontend::testing {
namespace {

const char* const kDeclarations = R"(external run;
class C { int p; int? q; C? next; int m() { return p; } }
int[]? maybe() { return null; }
)";

std::string lowered(const std::string& test, unsigned passes = kNullable) {
  return loweredFunction(std::string(kDeclarations) + test, passes);
}

struct Case {
  const char* test;
  const char* expected;
};

TEST(NullableLowering, SafeNavigationAndDefaults) {
  const Case cases[] = {
      {"void test(C? a) { run(a?.p); }", "run((a != null ? a.p : null));"},
      {"void test(C+ a) { run(a?.p); }", "run((a != null ? a.p : undefined));"},
      // Both null and undefined: the value itself stands for whichever it is.
      {"void test(C?+ a) { run(a?.p); }", "run((a != null ? a.p : a));"},
      // The member inside the call is not rewritten on its own.
      {"void test(C? a) { run(a?.m()); }", "run((a != null ? a.m() : null));"},
      {"void test(C? a) { run(a?.next?.p); }",
       "run(((a != null ? a.next : null) != null ? (a != null ? a.next : null).p : null));"},
      {"int test(int? x, int y) { return x ?? y; }", "return (x != null ? unsafe_cast(x) : y);"},
      {"void test(int? x) { x ?= 3; }", "x = (x != null ? x : 3);"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowered(c.test), c.expected) << c.test;
}

TEST(NullableLowering, WritesThroughOrIntoOptionalValues) {
  const Case cases[] = {
      {"void test(int? x) { x += 1; }", "if (x != null) { x += 1; }"},
      {"void test(int? x) { x++; }", "if (x != null) { x++; }"},
      {"void test(C? o) { o?.p = 1; }", "if (o != null) { o.p = 1; }"},
      {"void test(C? o) { o?.p += 1; }", "if (o != null) { var t1 = o.p; if (t1 != null) { o.p += 1; } }"},
      // ?= assigns exactly when the member is null: it is not guarded like a compound assignment.
      {"void test(C? o) { o?.q ?= 3; }", "if (o != null) { o.q = (o.q != null ? o.q : 3); }"},
      // A branch without braces is rewritten too.
      {"void test(bool c, int? x) { if (c) x += 1; }", "if (c) if (x != null) { x += 1; }"},
      {"void test(C? o) { var y = (o?.p = 5); }",
       "var y; var t1 = o != null; if (t1) { var t2 = o.p = 5; y = (t2); } else { y = null; }"},
  };
  for (const auto& c : cases) EXPECT_EQ(lowered(c.test), c.expected) << c.test;
}

TEST(NullableLowering, WhatElseTheRewrittenStatementHoldsIsLoweredToo) {
  EXPECT_EQ(lowered("void test(C? o, C? a) { o?.p = a?.p ?? 0; }"),
            "if (o != null) { var t1; o.p = (t1 = (a != null ? a.p : null), (t1 != null ? unsafe_cast(t1) : 0)); }");
}

// After splitting, an optional computed read of a call tests the call's value, not a second call.
TEST(NullableLowering, IndexedReadOfACallEvaluatesItOnce) {
  EXPECT_EQ(lowered("int?+ test() { return maybe()[0]; }", kMark | kSplit | kNullable),
            "var t1 = maybe(); var t2 = (t1 != null ? t1[0] : null); return t2;");
}

// Guided by the marker's record of where such operations stand, the lowering skips only what
// holds none: each operation is found, in a function, a method or a function nested in one.
TEST(NullableLowering, TheRecordOfTheMarkerHoldsEveryOperation) {
  const char* const tests[] = {
      "void test(C? a) { run(a?.m()); }",
      "int test(int? x, int y) { return x ?? y; }",
      "void test(int? x) { x ?= 3; }",
      "void test(int? x) { x++; }",
      "void test(C? o) { o.p = 1; }",
      "void test(int[] arr) { arr[1] += 2; arr[5] = 1; }",
      "void test(int[]? arr) { run(arr[0]); }",
      "class D { int? test(C? a) { return a?.p; } int other() { return 1; } }",
      "void outer() { void test(C? o) { int y = o.p += 1; } }",
      "void test() { run(function(C? a) { return a?.p; }); }",
  };
  for (const char* test : tests) EXPECT_EQ(lowered(test, kMark | kNullable), lowered(test)) << test;
}

TEST(NullableLowering, ArrayWritesAreBoundsChecked) {
  EXPECT_EQ(lowered("void test(int[] arr) { arr[5] = 1; }"),
            "(5 < unsafe_cast(arr).length && 5 >= 0 ? arr[5] = 1 : undefined);");
  // With the library, a write outside the bounds throws instead of being lost: every check calls
  // one function that throws (what it throws is shown by the file test lowering/checks_in_place).
  const std::string withLibrary = loweredFunction("void test(int[] arr) { arr[5] = 1; }", kNullable, "test", true);
  if (withLibrary != "no library") {
    EXPECT_EQ(withLibrary, "(5 < arr.length && 5 >= 0 ? arr[5] = 1 : t1());");
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
