/*
 * Feeds small class sources to the flow checks and compares the reported errors about instance
 * fields, in order, with the expected ones. Most cases go as a table to `expectCases`, which
 * parses, binds and validates each source as a program of its own, so no case sees the classes of
 * another. An empty expected list means that the source must give no error at all. The test of the
 * default constructor calls `prepare` and `validate` itself, because it has to change the tree
 * between these two steps.
 */
#include "frontend/link/default_constructors.h"
#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {
namespace {

// The error points at the field's declaration, not at the constructor or the early read: in `  int
// x;` on the second line the name stands at 2:6, as lines count from 1 and columns from 0. A field
// must be assigned on each path that reaches the end of the constructor, and before it is read.
// Field initializers run in declaration order, so `int a = b` reads `b` too early although `b` has
// an initializer of its own.
TEST(Fields, AssignedOnEveryPathThroughTheConstructor) {
  expectCases({
      {"never assigned", "class C {\n  int x;\n  C() { }\n}\n", {fieldNotInitialized("C.x", "2:6")}},
      {"initializer", "class C {\n  int x = 0;\n  C() { }\n}\n", {}},
      {"one branch", "class C {\n  int x;\n  C() { if (c) x = 1; }\n}\n", {fieldNotInitialized("C.x", "2:6")}},
      {"both branches", "class C {\n  int x;\n  C() { if (c) x = 1; else this.x = 2; }\n}\n", {}},
      {"read first", "class C {\n  int x;\n  C() { print(x); x = 1; }\n}\n", {fieldNotInitialized("C.x", "2:6")}},
      {"read through this",
       "class C {\n  int x;\n  C() { print(this.x); x = 1; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"another object's field",
       "class C {\n  int x;\n  C(C other) { other.x = 1; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"read in another field's initializer",
       "class C {\n  int a = b;\n  int b = 1;\n  C() { }\n}\n",
       {fieldNotInitialized("C.b", "3:6")}},

      {"static fields are not instance fields", "class C {\n  static int x = 1;\n  C() { }\n}\n", {}},
      // A constructor that always throws has no exit at which a field could be missing.
      {"always throws", "class C {\n  int x;\n  C() { throw e; }\n}\n", {}},
      {"throws on one path",
       "class C {\n  int x;\n  C() { if (c) throw e; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
  });
}

// A call of a non-virtual method is followed, so its assignments and its reads count at the point
// of the call. A virtual call and a `this` passed as an argument count as a read of the fields not
// yet assigned, since an override or the receiver may look at them; that is why `run()` with an
// empty body still gives an error when it comes before `x = 1`. The recursive case also needs the
// walk to end when `a` calls itself.
TEST(Fields, MethodsTheConstructorUses) {
  expectCases({
      {"followed method assigns", "class C {\n  int x;\n  C() { init(); }\n  void init() { x = 1; }\n}\n", {}},
      {"followed through this", "class C {\n  int x;\n  C() { this.init(); }\n  void init() { x = 1; }\n}\n", {}},
      {"followed method reads",
       "class C {\n  int x;\n  C() { show(); x = 1; }\n  void show() { print(x); }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"followed method reads after the assignment",
       "class C {\n  int x;\n  C() { x = 1; show(); }\n  void show() { print(x); }\n}\n",
       {}},
      {"method assigns on one path only",
       "class C {\n  int x;\n  C() { init(); }\n  void init() { if (c) x = 1; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"chain of methods", "class C {\n  int x;\n  C() { a(); }\n  void a() { b(); }\n  void b() { x = 1; }\n}\n", {}},
      {"recursive method", "class C {\n  int x;\n  C() { a(); }\n  void a() { if (c) a(); x = 1; }\n}\n", {}},
      {"virtual method before the assignment",
       "class C {\n  int x;\n  C() { run(); x = 1; }\n  virtual void run() { }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"virtual method after the assignment",
       "class C {\n  int x;\n  C() { x = 1; run(); }\n  virtual void run() { }\n}\n",
       {}},
      {"this handed out first",
       "class C {\n  int x;\n  C() { register(this); x = 1; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      // The initializer of a local variable runs: its call is followed, its reads count.
      {"call in a local's initializer",
       "class C {\n  int x;\n  C() { bool ok = setup(); }\n  bool setup() { x = 1; return true; }\n}\n",
       {}},
      {"read in a local's initializer",
       "class C {\n  int x;\n  C() { var y = this.x; x = 1; }\n}\n",
       {fieldNotInitialized("C.x", "2:6")}},
      {"nested function declared in the constructor",
       "class C {\n  int x;\n  C() { void set() { x = 1; } x = 2; }\n}\n",
       {}},
  });
}

// A constructor that calls `this(1)` gets the assignments of the one it delegates to. Without
// delegation each constructor must assign the fields by itself: the first one here leaves out `y`,
// the second one `x`. The errors follow the order of the constructors, so `C.y` at 3:6 comes
// before `C.x` at 2:6.
TEST(Fields, ConstructorDelegation) {
  expectCases({
      {"delegating constructor", "class C {\n  int x;\n  C() { this(1); }\n  C(int v) { x = v; }\n}\n", {}},
      {"each constructor checked",
       "class C {\n  int x;\n  int y;\n  C() { x = 1; }\n  C(int v) { y = v; }\n}\n",
       {fieldNotInitialized("C.y", "3:6"), fieldNotInitialized("C.x", "2:6")}},
  });
}

// Linking gives a class without constructor a default one, without location.
TEST(Fields, ClassWithoutConstructorIsNotChecked) {
  auto run = prepare({{"a.kelv", "class C {\n  int x;\n}\n"}});
  ASSERT_TRUE(run);
  auto& declaration = static_cast<parser::ClassDeclaration&>(*run->programs[0]->body[0]);
  // `prepare` does not add default constructors, so the test does it by hand, after the names are
  // bound and before the checks run. The pointer cast is unchecked and relies on the symbol of a
  // class declaration being a class symbol.
  insertDefaultConstructor(declaration, std::static_pointer_cast<symbol_table::Class>(declaration.symbol));
  validate(*run);
  EXPECT_TRUE(run->errors().empty());
}

// The vectors are compared element by element, so the order is part of the test. In the first
// source the early read of `b` comes before the end of the constructor, where `a` turns out to be
// missing, yet `C.a` must be listed first.
TEST(Fields, ReportsComeInDeclarationOrder) {
  EXPECT_EQ(check("class C {\n  int a;\n  int b;\n  C() { print(b); b = 1; }\n}\n"),
            (std::vector<Diagnostic>{fieldNotInitialized("C.a", "2:6"), fieldNotInitialized("C.b", "3:6")}));
  // The reads come as `c`, then `a`, and `b` is never touched, but the errors must still come as
  // `a`, `b`, `c`.
  EXPECT_EQ(check("class C {\n  int a;\n  int b;\n  int c;\n  C() { print(c); print(a); }\n}\n"),
            (std::vector<Diagnostic>{fieldNotInitialized("C.a", "2:6"), fieldNotInitialized("C.b", "3:6"),
                                     fieldNotInitialized("C.c", "4:6")}));
}

// The error carries two locations, the declaration and then the assignment that is one too many:
// "2:12 3:8" is `x` in `final int x` and the start of `x = 2`. An earlier assignment on just one
// path is enough for the error, while two branches that assign once each are accepted, because no
// path runs through both.
TEST(Fields, FinalFieldsAreAssignedOnce) {
  const std::string reassigned = "`C.x' is final and cannot be re-assigned";
  expectCases({
      {"initializer, then constructor",
       "class C {\n  final int x = 1;\n  C() { x = 2; }\n}\n",
       {{167, reassigned, "2:12 3:8"}}},
      {"once in the constructor", "class C {\n  final int x;\n  C() { x = 2; }\n}\n", {}},
      {"twice in the constructor",
       "class C {\n  final int x;\n  C() { x = 1; this.x = 2; }\n}\n",
       {{167, reassigned, "2:12 3:15"}}},
      {"maybe assigned before",
       "class C {\n  final int x;\n  C() { if (c) x = 1; x = 2; }\n}\n",
       {{167, reassigned, "2:12 3:22"}}},
      {"update", "class C {\n  final int x = 1;\n  C() { x++; }\n}\n", {{167, reassigned, "2:12 3:8"}}},
      {"branches assign once each", "class C {\n  final int x;\n  C() { if (c) x = 1; else x = 2; }\n}\n", {}},
  });
}

TEST(Fields, ClassesInModules) {
  expectCases({
      {"after a function", "void f() { }\nclass C {\n  int x;\n  C() { }\n}\n", {fieldNotInitialized("C.x", "3:6")}},
  });
  // These sources go in as the second program, next to a main file. The expected names carry the
  // full module path, also for the dotted `M.N`.
  expectModuleFileCases({
      {"in a module",
       "module M {\n  class C {\n    int x;\n    C() { }\n  }\n}\n",
       {fieldNotInitialized("M.C.x", "3:8")}},
      {"modifier and nested module",
       "module M.N {\n  public class C {\n    int x;\n    C() { }\n  }\n}\n",
       {fieldNotInitialized("M.N.C.x", "3:8")}},
  });
}

}  // namespace
}  // namespace kelv::frontend::testing
