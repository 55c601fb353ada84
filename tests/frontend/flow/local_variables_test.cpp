/*
 * Runs short programs through the flow checks and compares the full list of diagnostics, so an
 * extra report fails a row as surely as a missing one. The tables pair a title with a source and
 * its expected diagnostics; an empty list means the source must be accepted. Positions are
 * "line:column", with lines counted from 1 and columns from 0, and point at the variable's
 * declaration or the start of the function, not at the read or the missing return. Names such as c
 * and print are declared nowhere in the samples, and no diagnostic is expected for them.
 */
#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {
namespace {

// Joins: a variable counts as assigned only where every path into a point assigned it.
TEST(LocalVariables, JoinsOfBranchesAndOperators) {
  // An x that is never read is still reported if it can end unassigned, so the rows expecting
  // nothing also leave x assigned at the end. In the labelled row, break lbl reaches print(x)
  // without passing x = 1, and that one path is enough for a report.
  expectCases({
      {"if without else", "var x;\nif (c) x = 1;\nprint(x);\n", {notInitialized("x", "1:4")}},
      {"if and else", "int x;\nif (c) x = 1; else x = 2;\nprint(x);\n", {}},
      {"assigned in both blocks", "int x;\nif (c) { x = 1; } else { x = 2; }\nprint(x);\n", {}},
      {"declared, never assigned", "int x;\n", {notInitialized("x", "1:4")}},
      {"initialized", "int x = 1;\nprint(x);\n", {}},
      {"right of && may not run", "int x;\nvar b = c && (x = 1) > 0;\nprint(x);\n", {notInitialized("x", "1:4")}},
      {"right of || may not run", "int x;\nvar b = c || (x = 1) > 0;\nprint(x);\n", {notInitialized("x", "1:4")}},
      {"left of && always runs", "int x;\nvar b = (x = 1) > 0 && c;\nprint(x);\n", {}},
      {"both arms of ?:", "int x;\nvar y = c ? (x = 1) : (x = 2);\nprint(x);\n", {}},
      {"one arm of ?:", "int x;\nvar y = c ? (x = 1) : 2;\nprint(x);\n", {notInitialized("x", "1:4")}},
      {"compound assignment reads", "int x;\nx += 1;\n", {notInitialized("x", "1:4")}},
      {"read in own initializer", "int x = x + 1;\n", {notInitialized("x", "1:4")}},
      {"labelled block left early",
       "int x;\nlbl: { if (c) break lbl; x = 1; }\nprint(x);\n",
       {notInitialized("x", "1:4")}},
  });
}

// A while or for body is joined with the path that skips it, whereas a do-while body comes before
// its test. The trailing x = 2 in the break and continue rows leaves x assigned at the end, so
// only the read in the test can cause a report: continue arrives there with x unassigned, break
// does not.
TEST(LocalVariables, Loops) {
  expectCases({
      {"while body may not run", "int x;\nwhile (c) { x = 1; }\nprint(x);\n", {notInitialized("x", "1:4")}},
      {"while test always runs", "int x;\nwhile ((x = 1) > 0) { }\nprint(x);\n", {}},
      {"do-while body runs once", "int x;\ndo { x = 1; } while (x > 0);\nprint(x);\n", {}},
      // The test reads x only on the path through the body's end; break goes past it.
      {"break passes the do-while test", "int x;\ndo { if (c) break; x = 1; } while (x > 0);\nx = 2;\n", {}},
      {"continue reaches the do-while test",
       "int x;\ndo { if (c) continue; x = 1; } while (x > 0);\nx = 2;\n",
       {notInitialized("x", "1:4")}},
      {"for init always runs", "int i;\nfor (i = 0; i < 3; i++) { }\nprint(i);\n", {}},
      {"for declaration in init", "for (int i = 0; i < 3; i++) { print(i); }\n", {}},
      {"for body may not run",
       "int x;\nfor (int i = 0; i < 3; i++) { x = i; }\nprint(x);\n",
       {notInitialized("x", "1:4")}},
      {"for-in collection always runs", "int x;\nfor (var k in (x = 1)) { }\nprint(x);\n", {}},
      {"for-in body may not run", "int x;\nfor (var k in list) { x = 1; }\nprint(x);\n", {notInitialized("x", "1:4")}},
  });
}

TEST(LocalVariables, SwitchOverEnumerations) {
  // The head takes three lines and declares x on the last, hence the expected position 3:4.
  const std::string head = "enum Color { Red, Green }\nColor c = Color.Red;\nint x;\n";
  // The c_str() pointers refer to temporaries that live until this whole call expression ends, so
  // the strings must not be used after it.
  expectCases({
      {"every enumerator",
       (head + "switch (c) { case Color.Red: x = 1; break; case Color.Green: x = 2; break; }\n"
               "print(x);\n")
           .c_str(),
       {}},
      {"an enumerator missing",
       (head + "switch (c) { case Color.Red: x = 1; break; }\nprint(x);\n").c_str(),
       {notInitialized("x", "3:4")}},
      {"default", (head + "switch (c) { case Color.Red: x = 1; break; default: x = 2; }\nprint(x);\n").c_str(), {}},
      {"fall-through into an assigning case",
       (head + "switch (c) { case Color.Red: case Color.Green: x = 2; }\nprint(x);\n").c_str(),
       {}},
      {"break before the assignment",
       (head + "switch (c) { case Color.Red: break; case Color.Green: x = 2; }\nprint(x);\n").c_str(),
       {notInitialized("x", "3:4")}},
  });
}

// Unlike an enumeration, an int is not covered by listing cases: a value such as 3 matches neither
// 1 nor 2 and reaches print(x) with x unassigned.
TEST(LocalVariables, SwitchOverIntegersNeedsDefault) {
  EXPECT_EQ(check("int n = 1;\nint x;\nswitch (n) { case 1: x = 1; break; case 2: x = 2; break; }\nprint(x);\n"),
            std::vector<Diagnostic>{notInitialized("x", "2:4")});
}

// An exception may leave the try block before x = 1 has taken effect, so handler and finally are
// both entered with x possibly unassigned. An assignment inside finally counts afterwards because
// finally runs on every way out.
TEST(LocalVariables, TryCatchFinally) {
  expectCases({
      {"handler may run before the assignment",
       "int x;\ntry { x = 1; } catch (e) { }\nprint(x);\n",
       {notInitialized("x", "1:4")}},
      {"try and handler assign", "int x;\ntry { x = 1; } catch (e) { x = 2; }\nprint(x);\n", {}},
      {"finally assigns", "int x;\ntry { f(); } finally { x = 1; }\nprint(x);\n", {}},
      {"read in finally before assignment",
       "int x;\ntry { x = 1; } finally { print(x); }\n",
       {notInitialized("x", "1:4")}},
  });
}

// Only a path that reaches the end of a non-void body is reported; throw ends a path just as
// return does. The function expression starts after the eight characters of "var g = ", which
// gives 1:8.
TEST(LocalVariables, ReturnPaths) {
  expectCases({
      {"if without else returns", "int f() { if (c) return 1; }\n", {noReturn("f", "1:0")}},
      {"if and else return", "int f() { if (c) return 1; else return 2; }\n", {}},
      {"ends in throw", "int f() { throw e; }\n", {}},
      {"void", "void f() { }\n", {}},
      {"no return", "int f() { }\n", {noReturn("f", "1:0")}},
      {"loop may not run", "int f() { while (c) { return 1; } }\n", {noReturn("f", "1:0")}},
      {"switch covering the enumeration",
       "enum E { A, B }\nint f(E e) { switch (e) { case E.A: return 1; case E.B: return 2; } }\n",
       {}},
      // The exceptional path into finally propagates; it does not continue after the try.
      {"return in try with finally", "int f() { try { return 1; } finally { } }\n", {}},
      {"try with finally falls through", "int f() { try { g(); } finally { } }\n", {noReturn("f", "1:0")}},
      {"return in try and handler", "int f() { try { return 1; } catch (e) { return 2; } }\n", {}},
      {"handler falls through", "int f() { try { return 1; } catch (e) { } }\n", {noReturn("f", "1:0")}},
      {"constructor", "class C { C() { } }\n", {}},
      {"nested function expression", "var g = int () { if (c) return 1; };\n", {noReturn("<anonymous>", "1:8")}},
  });
}

TEST(LocalVariables, UnreachableCodeIsNotChecked) {
  // The same declaration and read of y would be reported in reachable code; here neither may be.
  expectCases({
      {"after return", "void f() { return; int y; print(y); }\n", {}},
      {"after break", "while (c) { break; int y; print(y); }\n", {}},
  });
}

// The top-level code of the main file and the functions in it are one graph: a call enters
// the function's body with the state of the call site.
TEST(LocalVariables, CallsInTheMainFile) {
  expectCases({
      {"call before the assignment", "var x;\nf();\nx = 1;\nint f() { return x; }\n", {notInitialized("x", "1:4")}},
      {"no early call", "var x;\nx = 1;\nint f() { return x; }\n", {}},
      {"use of the name is a call",
       "var x;\nvar g = f;\nx = 1;\nint f() { return x; }\n",
       {notInitialized("x", "1:4")}},
      // Its own recursive call must not make the function see an unassigned variable.
      {"recursive function", "int x = 1;\nvoid f() { print(x); f(); }\nf();\n", {}},
      {"mutual recursion", "int x = 1;\nvoid f() { print(x); g(); }\nvoid g() { f(); }\nf();\n", {}},
  });
}

TEST(LocalVariables, FunctionsOfModuleFilesAreCheckedOneByOne) {
  // The call start() makes main.kelv the main file, so lib.kelv is checked as a module file. Both
  // expected positions lie in lib.kelv, and y is reported in the constructor although nothing
  // reads it.
  auto run = prepare({{"main.kelv", "start();\n"},
                      {"lib.kelv", "module M {\n  int f() { int x; return x; }\n  class C { C() { int y; } }\n}\n"}});
  ASSERT_TRUE(run);
  validate(*run);
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{notInitialized("x", "2:16"), notInitialized("y", "3:22")}));
}

}  // namespace
}  // namespace kelv::frontend::testing
