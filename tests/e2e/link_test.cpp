// Imports, name binding, conflicts and the library's intrinsics, through the real kelvar binary.
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

// Tests write their sources, run kelvar once and search `r.out`: expectDiagnostic() pins single
// messages with their locations, and summary() pins the totals, so an extra error that no
// expectation names still fails the test.
class Link : public ScratchTest {
 protected:
  // The diagnostic line `head` (message and first location) followed by one line per further
  // location, each indented to where the first location starts.
  static void expectDiagnostic(const std::string& out, const std::string& head,
                               const std::vector<std::string>& moreLocations = {}) {
    // The newline belongs to the match, so `head` has to run to the end of its line: a message
    // that goes on after the expected file name is not accepted.
    const auto start = out.find(head + "\n");
    // A failed ASSERT leaves only this helper. The calling test goes on, so its later checks still
    // report.
    ASSERT_NE(start, std::string::npos) << "missing: " << head << "\n" << out;
    // One past the newline after `head`, the first character of the next line.
    auto lineStart = start + head.size() + 1;
    for (const std::string& location : moreLocations) {
      const auto lineEnd = out.find('\n', lineStart);
      ASSERT_NE(lineEnd, std::string::npos) << out;
      const std::string line = out.substr(lineStart, lineEnd - lineStart);
      // The indent is stripped and not measured; the rest of the line must equal the location
      // exactly, in the order given. Lines after the last expected location are not looked at.
      EXPECT_EQ(line.substr(line.find_first_not_of(' ')), location) << out;
      lineStart = lineEnd + 1;
    }
  }

  // Errors alone decide the wording: summary(0, 2) would still begin with OK, while summary(1, 1)
  // gives "  FAILED    (1) errors and (1) warnings". The runs of spaces are part of the text the
  // tests search for.
  static std::string summary(int errors, int warnings) {
    if (errors == 0) return " OK  (0) errors and (" + std::to_string(warnings) + ") warnings\n";
    return "  FAILED    (" + std::to_string(errors) + ") errors and (" + std::to_string(warnings) + ") warnings\n";
  }
};

TEST_F(Link, ImportErrors) {
  write("lib.kelv", "module Shop {\n  class Cart { }\n}\n");
  write("main.kelv",
        "import Shop;\nimport Shop.Cart;\nimport Nowhere;\nimport Shop;\nShop.Cart c = new Shop.Cart();\n");
  const auto r = kelvar({"lib.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(r.out,
                   "[  ERROR  ] KELVE0105: `Shop.Cart' cannot be imported. Only modules can be imported at line 2 "
                   "char 0 at main.kelv");
  expectDiagnostic(r.out,
                   "[  ERROR  ] KELVE0104: The module `Nowhere' could not be found at line 3 char 0 at main.kelv");
  expectDiagnostic(r.out,
                   "[  ERROR  ] KELVE0111: Module `Shop' has already been imported at line 4 char 0 at main.kelv",
                   {"at line 1 char 0 at main.kelv"});
  EXPECT_NE(r.out.find(summary(3, 0)), std::string::npos) << r.out;
}

TEST_F(Link, UndeclaredNames) {
  // Lines count from 1 and chars from 0: in `var b = a + missing;` the `a` is at char 8 and
  // `missing` at char 12.
  write("main.kelv", "var a = 1;\nvar b = a + missing;\nSystem.Console.log(b);\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(r.out, "[  ERROR  ] KELVE0001: `missing' has not been declared at line 2 char 12 at main.kelv");
  // The library's modules are seen only through an import.
  expectDiagnostic(r.out, "[  ERROR  ] KELVE0001: `System' has not been declared at line 3 char 0 at main.kelv");
  EXPECT_NE(r.out.find(summary(2, 0)), std::string::npos) << r.out;
}

TEST_F(Link, ImportedLibraryNamesAreFound) {
  // After the import a library class answers both to its short name and to its qualified one.
  write("main.kelv", "import System;\nConsole.log(\"hi\");\nSystem.Console.log(\"again\");\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_NE(r.out.find(summary(0, 0)), std::string::npos) << r.out;
}

TEST_F(Link, NameInTwoImportedModules) {
  write("p.kelv", "module p.q {\n  class T { }\n}\n");
  write("r.kelv", "module r.s {\n  class T { }\n}\n");
  write("main.kelv", "import p.q;\nimport r.s;\nvar t = new T();\n");
  const auto r = kelvar({"p.kelv", "r.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(
      r.out,
      "[  ERROR  ] KELVE0190: Imported `p.q.T' conflicts with imported `r.s.T'. Try further qualifying the "
      "names to disambiguate at line 3 char 12 at main.kelv",
      {"at line 2 char 2 at p.kelv", "at line 2 char 2 at r.kelv"});
  EXPECT_NE(r.out.find(summary(1, 0)), std::string::npos) << r.out;
}

TEST_F(Link, DeclarationConflictingWithAnImport) {
  write("util.kelv", "module Util {\n  class Tool { }\n}\n");
  // The function takes the name of the imported module itself, which is an error at char 5, just
  // after `void `. The class only repeats a name from inside that module.
  write("main.kelv", "import Util;\nvoid Util() { }\nclass Tool { }\n");
  const auto r = kelvar({"util.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(r.out,
                   "[  ERROR  ] KELVE0197: Symbol `Util' conflicts with `Util'. Try renaming one of the symbols to "
                   "resolve the collision at line 2 char 5 at main.kelv",
                   {"at line 1 char 0 at util.kelv"});
  // Shadowing a qualified name (Util.Tool) is a warning that is never shown.
  EXPECT_NE(r.out.find(summary(1, 0)), std::string::npos) << r.out;
}

TEST_F(Link, ShadowingWarningsAreNotShown) {
  write("lib.kelv", "module Lib {\n  class Widget { }\n}\n");
  // Two kinds of shadowing in one file: a class declaration and the name of a function expression,
  // both called like the imported `Lib.Widget`.
  write("main.kelv", "import Lib;\nclass Widget { }\nvar f = function Widget() { };\n");
  const auto r = kelvar({"lib.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find("KELVW0015"), std::string::npos) << r.out;
  // The zero shows that the warning is missing from the totals too, not just from the printed
  // lines.
  EXPECT_NE(r.out.find(summary(0, 0)), std::string::npos) << r.out;
}

TEST_F(Link, ImportedModuleNamedLikeTheReference) {
  write("lib.kelv", "module a.b {\n  class b { }\n}\n");
  // `b` can mean the module `a.b`, by its last part, or the class `a.b.b` inside it. The module
  // wins with a warning, and the same spot then gives an error, hence the totals of one and one.
  write("main.kelv", "import a.b;\nvar x = b;\n");
  const auto r = kelvar({"lib.kelv", "main.kelv"});
  expectDiagnostic(r.out,
                   "[ WARNING ] KELVW0014: Symbol `a.b' conflicts with `a.b.b'. Try renaming one of the symbols to "
                   "resolve the collision at line 2 char 8 at main.kelv",
                   {"at line 1 char 0 at lib.kelv", "at line 2 char 2 at lib.kelv"});
  // Bound to the module, the name is then no value.
  expectDiagnostic(r.out, "[  ERROR  ] KELVE5026: Module `a.b' cannot be used here at line 2 char 8 at main.kelv");
  EXPECT_NE(r.out.find(summary(1, 1)), std::string::npos) << r.out;
}

TEST_F(Link, IntrinsicsAreOrdinaryNamesInUserCode) {
  // Both names get the plain undeclared-name error. The type argument and the call around
  // `unsafe_cast` add no error of their own, so the total stays at two.
  write("main.kelv", "void f() {\n  INTERNAL;\n}\nvar x = unsafe_cast<int>(1);\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(r.out, "[  ERROR  ] KELVE0001: `INTERNAL' has not been declared at line 2 char 2 at main.kelv");
  expectDiagnostic(r.out, "[  ERROR  ] KELVE0001: `unsafe_cast' has not been declared at line 4 char 8 at main.kelv");
  EXPECT_NE(r.out.find(summary(2, 0)), std::string::npos) << r.out;
}

// The comparison reading of the fork wins, so nothing declares c.
TEST_F(Link, NameDeclaredOnlyByALosingReading) {
  // As an expression the last line is `(a < b) > c`, which uses `c` at char 5; as a declaration it
  // would introduce `c` with the type `a<b>`. Both `a` and `b` are declared variables, so `c` is
  // the one name left unbound.
  write("main.kelv", "int a = 1;\nint b = 2;\na<b> c;\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  expectDiagnostic(r.out, "[  ERROR  ] KELVE0001: `c' has not been declared at line 3 char 5 at main.kelv");
  EXPECT_NE(r.out.find(summary(1, 0)), std::string::npos) << r.out;
}

TEST_F(Link, NamedFunctionExpressionLikeALibraryClass) {
  // The function expression reuses the name of the imported `System.Console`, which must raise
  // neither an error nor a counted warning.
  write("main.kelv", "import System;\nvar f = function Console() { };\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(summary(0, 0)), std::string::npos) << r.out;
}

// Every compile links the whole embedded library: none of its names may be reported.
TEST_F(Link, TheLibraryLinksCleanly) {
  // The source refers to no other name, so a diagnostic here would have to come from the library.
  write("main.kelv", "var x = 1;\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(summary(0, 0)), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kelv::e2e
