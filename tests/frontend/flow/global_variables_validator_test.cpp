/*
 * Checks when static fields count as assigned, with the static constructor as the code that has to
 * do it. Each table entry is compiled as a program of its own and its errors are compared in
 * order, with positions that point at the field declarations. The first test varies what the
 * static constructor does and calls, the second one varies where the class is declared.
 */
#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {
namespace {

// A class without a static constructor is checked too, and then just the initializers count. Calls
// are followed even into another class: `D.show()` reads `C.a` before `a = 1`, and the error
// stands at the declaration, 5:13, not at the read inside `D`. In the recursive case `a` is
// assigned before `f` is entered, so the repeated read is fine and following `f` has to end.
TEST(StaticFields, AssignedByTheStaticConstructor) {
  const std::vector<Case> cases = {
      {"no static constructor",
       "class C {\n  static int a;\n  static int b;\n}\n",
       {fieldNotInitialized("C.a", "2:13"), fieldNotInitialized("C.b", "3:13")}},
      {"initializer", "class C {\n  static int a = 1;\n}\n", {}},
      {"both branches", "class C {\n  static int a;\n  static C() { if (c) a = 1; else a = 2; }\n}\n", {}},
      {"one branch",
       "class C {\n  static int a;\n  static C() { if (c) a = 1; }\n}\n",
       {fieldNotInitialized("C.a", "2:13")}},
      {"through the class name", "class C {\n  static int a;\n  static C() { C.a = 1; }\n}\n", {}},
      {"read first",
       "class C {\n  static int a;\n  static C() { print(a); a = 1; }\n}\n",
       {fieldNotInitialized("C.a", "2:13")}},
      {"instance fields are not checked", "class C {\n  int a;\n  static C() { }\n}\n", {}},
      {"always throws", "class C {\n  static int a;\n  static C() { throw e; }\n}\n", {}},
      // A called function's assignments count after the call; its early reads are reported.
      {"static method assigns",
       "class C {\n  static int a;\n  static C() { init(); }\n  static void init() { a = 1; }\n}\n",
       {}},
      {"static method assigns on one path",
       "class C {\n  static int a;\n  static C() { init(); }\n  static void init() { if (c) a = 1; }\n}\n",
       {fieldNotInitialized("C.a", "2:13")}},
      {"called function reads too early",
       "class C {\n  static int a;\n  static C() { show(); a = 1; }\n  static void show() { print(a); }\n}\n",
       {fieldNotInitialized("C.a", "2:13")}},
      {"called function reads after the assignment",
       "class C {\n  static int a;\n  static C() { a = 1; show(); }\n  static void show() { print(a); }\n}\n",
       {}},
      {"recursive function",
       "class C {\n  static int a;\n  static C() { a = 1; f(); }\n  static void f() { print(a); f(); }\n}\n",
       {}},
      {"call in a local's initializer",
       "class C {\n  static int a;\n  static C() { bool ok = init(); }\n  static bool init() { a = 1; return true; "
       "}\n}\n",
       {}},
      {"function of another class",
       "class D {\n  static void show() { print(C.a); }\n}\n"
       "class C {\n  static int a;\n  static C() { D.show(); a = 1; }\n}\n",
       {fieldNotInitialized("C.a", "5:13")}},
  };
  expectCases(cases);
}

// Classes are found wherever they can be declared, and reported outer class first.
TEST(StaticFields, ClassesInModulesAndClasses) {
  // A member class answers for its own fields: the static constructor of `C` assigns `a`, but this
  // does nothing for `C.D.b`. A function declared before the class must not end the search for
  // classes.
  expectCases({
      {"member class",
       "class C {\n  static int a;\n  class D {\n    static int b;\n  }\n}\n",
       {fieldNotInitialized("C.a", "2:13"), fieldNotInitialized("C.D.b", "4:15")}},
      {"member class checked on its own",
       "class C {\n  static int a;\n  static C() { a = 1; }\n  public class D {\n    static int b;\n  }\n}\n",
       {fieldNotInitialized("C.D.b", "5:15")}},
      {"after a function", "void f() { }\nclass C {\n  static int a;\n}\n", {fieldNotInitialized("C.a", "3:13")}},
  });
  expectModuleFileCases({
      {"in a module", "module M {\n  class C {\n    static int a;\n  }\n}\n", {fieldNotInitialized("M.C.a", "3:15")}},
      {"in a nested module",
       "module M.N {\n  public class C {\n    static int a;\n  }\n}\n",
       {fieldNotInitialized("M.N.C.a", "3:15")}},
  });
}

}  // namespace
}  // namespace kelv::frontend::testing
