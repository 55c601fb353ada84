// Syntax errors reported by the real kelvar binary, one small source each.
#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

const char kFailedOneError[] = "  FAILED    (1) errors and (0) warnings\n";

struct ParseErrorCase {
  const char* source;
  const char* message;  // as printed, after "Parse Error: "
};

class ParseErrors : public ScratchTest {
 protected:
  void expectParseError(const ParseErrorCase& c) {
    write("input.kelv", c.source);
    const auto r = kelvar({"input.kelv"});
    const std::string line = std::string("Parse Error: ") + c.message + " (" + path("input.kelv") + ")\n";
    EXPECT_EQ(r.exitCode, 1) << c.source;
    EXPECT_NE(r.out.find(line + kFailedOneError), std::string::npos) << c.source << "\n--- output:\n" << r.out;
  }
};

TEST_F(ParseErrors, EveryMessageReachableFromASource) {
  const ParseErrorCase cases[] = {
      {"x = ;\n", "Line 1: Unexpected token ;"},
      {"import 5;\n", "Line 1: Unexpected number"},
      {"import \"a\";\n", "Line 1: Unexpected string"},
      {"import `a`;\n", "Line 1: Unexpected char"},
      {"import a b;\n", "Line 1: Unexpected identifier"},
      {"x = extends;\n", "Line 1: Unexpected reserved word"},
      {"f(\n", "Line 2: Unexpected end of input"},
      {"x = /a/gg;\n", "Line 1: Invalid regular expression"},
      {"x = /a\n", "Line 1: Invalid regular expression: missing /"},
      {"f() = 1;\n", "Line 1: Invalid left-hand side in assignment"},
      {"for (f() in c) ;\n", "Line 1: Invalid left-hand side in for-in"},
      {"switch (a) { default: default: }\n", "Line 1: More than one default clause in switch statement"},
      {"try { }\nx;\n", "Line 1: Missing catch or finally after try"},
      {"while (a) break L;\n", "Line 1: Undefined label 'L'"},
      {"L: { L: ; }\n", "Line 1: Label 'L' has already been declared"},
      {"continue;\n", "Line 1: Illegal continue statement"},
      {"break;\n", "Line 1: Illegal break statement"},
      {"return;\n", "Line 1: Illegal return statement"},
      {"debugger\n", "Line 1: Expected semicolon (;)"},
      {"unsigned float x;\n",
       "Line 1: Illegal type. `float' cannot be used on `unsigned'. Expected `byte`, `short`, `int`, or `long`"},
      {"{ import a; }\n",
       "Line 1: Unexpected `import' statement inside block or function. This statement can only be used at the "
       "top-level scope"},
      {"void f() { external x; }\n",
       "Line 1: Unexpected `external' statement inside block or function. This statement can only be used at the "
       "top-level scope or inside 'module'"},
      {"x = 1l;\n", "Line 1: Illegal integral suffix `l'. Use capitalized `L' suffix instead"},
      {"class C { a; }\n", "Line 1: expression statement is not allowed here"},
      {"void f() { module m { } }\n", "Line 1: Module declaration is not allowed here"},
      {"class C { interface I { } }\n", "Line 1: Interface declaration is not allowed here"},
      {"void f() { class C { } }\n", "Line 1: Class declaration is not allowed here"},
      {"class C : external { }\n",
       "Line 1: `external` can be used only as a statement or as the type for function parameters, class "
       "conversions, or `alias`"},
      {"void f(external[] x) { }\n",
       "Line 1: `external` cannot be used for arrays. `external` implicitly accepts arrays"},
      {"void f(function g) { }\n", "Line 1: `function` can be used only as return type"},
      {"void f(function[] x) { }\n",
       "Line 1: Type `function` cannot be used for arrays. Type `function` implicitly accepts arrays"},
      {"x = (function) y;\n", "Line 1: `function' cannot be used here. Did you mean to use 'external' instead?"},
      {"foreach (f() in c) ;\n", "Line 1: Invalid left-hand side in foreach"},
      {"foreach (int i = 0; i < n; i++) ;\n", "Line 1: `foreach` requires token `in`"},
      {"enum E : float { }\n", "Line 1: `float' is not allowed as enum type"},
      {"void f(void(int).x a) { }\n",
       "Line 1: Invalid type annotation. Callback types cannot specify a member when used as a type."},
      {"void f(int[].x a) { }\n",
       "Line 1: Invalid type annotation. Array types cannot specify a member when used as a type"},
      {"void f(int+.x a) { }\n",
       "Line 1: Invalid type annotation. Nullable or Existent types cannot specify a member when used as a type"},
      {"x = 'abc\n';\n", "Line 1: missing terminating ' character"},
      {"x = \"\xff\";\n", "Invalid file encoding. 'UTF-8' is expected"},
      {"class C<T> where U : Foo { }\n", "Line 1: Generic parameter `U' doesn't exist"},
      {"class C<T : Foo> where T : Bar { }\n", "Line 1: Duplicated constraint for generic parameter `T'"},
      {"x = '\\ude00';\n", "Line 1: Invalid UTF-16 code unit `\\uDE00'"},
      {"x = '\\ud83d';\n", "Line 1: Invalid UTF-16 surrogate pair. Got high surrogate `\\uD83D'. Low surrogate expected"},
      {"x = '\\ud83d\\u0041';\n", "Line 1: Invalid UTF-16 surrogate pair `\\uD83D' and `\\u0041'"},
  };
  for (const auto& c : cases) expectParseError(c);
}

TEST_F(ParseErrors, FormerlyMisparsedInputs) {
  const ParseErrorCase cases[] = {
      // Numbers beyond every representable value.
      {"x = 1e99999999999;\n", "Line 1: Unexpected number"},
      {"x = 0x10000000000000000;\n", "Line 1: Unexpected number"},
      // A labelled continue needs a loop as much as a plain one.
      {"L: { continue L; }\n", "Line 1: Illegal continue statement"},
      // The error line and column belong to the token, also ahead of the last one consumed.
      {"x = 1 +\n\n  ;\n", "Line 3: Unexpected token ;"},
  };
  for (const auto& c : cases) expectParseError(c);
}

TEST_F(ParseErrors, EveryFileIsTriedAndReportedInPathOrder) {
  write("b.kelv", "y = ;\n");
  write("a.kelv", "int ok = 1;\n");
  write("c.kelv", "z = )\n");
  const auto r = kelvar({"."});
  EXPECT_EQ(r.exitCode, 1);
  const std::string first = "Parse Error: Line 1: Unexpected token ; (" + path("b.kelv") + ")\n";
  const std::string second = "Parse Error: Line 1: Unexpected token ) (" + path("c.kelv") + ")\n";
  EXPECT_NE(r.out.find(first + second + "  FAILED    (2) errors and (0) warnings\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("a.kelv)"), std::string::npos);
}

}  // namespace
}  // namespace kelv::e2e
