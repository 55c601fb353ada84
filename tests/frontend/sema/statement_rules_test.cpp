// Assignments to what cannot be assigned (119) and re-assignments of final names (167), with
// the names inside the file bound.
#include <gtest/gtest.h>

#include "parser/ast/annotations.h"
#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

// Expects two positions in one string: the assignment first, then the start of the declaration,
// its modifier included. For `final int p` in `function f(final int p)` the second is 1:11, the
// column of `final`.
Diagnostic reassigned(const std::string& id, const char* at) {
  return {167, "`" + id + "' is final and cannot be re-assigned", at};
}
// Has a single position, that of the assigned name; the declaration is not listed.
Diagnostic illegal(const std::string& fqn, const char* at) {
  return {119, "Illegal assignment to `" + fqn + "'. Only variables, fields, and setters support assignment", at};
}

TEST(StatementRules, Assignments) {
  // Locals and parameters are reported by their plain name and fields by their qualified one, as
  // in C.f. The constructor case assigns a final field that has no initializer, which is accepted,
  // while the method case assigns one that has.
  const std::vector<Case> cases = {
      {"final local", "final int a = 1;\na = 2;\n", {reassigned("a", "2:0 1:0")}},
      {"final local updated", "final int a = 1;\na++;\n", {reassigned("a", "2:0 1:0")}},
      {"final parameter", "function f(final int p) {\n p = 1;\n}\nvar x = 1;\n", {reassigned("p", "2:1 1:11")}},
      {"final field in a method",
       "class C {\n final int f = 1;\n void m() { f = 2; }\n}\nvar x = 1;\n",
       {reassigned("C.f", "3:12 2:1")}},
      {"final field in a constructor", "class C {\n final int f;\n C() { f = 2; }\n}\nvar x = 1;\n", {}},
      {"a function", "function f() { }\nf = 1;\n", {illegal("f", "2:0")}},
      {"a class", "class C { }\nC = null;\n", {illegal("C", "2:0")}},
      {"variables and parameters", "var v = 1;\nv = 2;\nfunction f(int p) { p = 1; }\n", {}},
  };
  // errorsOf gives an empty list when the sample fails to parse or link, but analyse has then
  // already recorded a failure, so the cases that expect no errors cannot pass unnoticed.
  for (const Case& c : cases) EXPECT_EQ(errorsOf(c.source), c.expected) << c.name << ":\n" << c.source;
}

TEST(ConstructorRules, RecursiveDelegation) {
  const Diagnostic recursive{305, "Recursive constructor call is not allowed", ""};
  // Copies the code and message and fills in the location, which is left empty in the constant
  // above.
  auto at = [&](const char* where) { return Diagnostic{recursive.code, recursive.message, where}; };
  // The binder picks the constructor by argument count: `this(1)` goes to C(int a) and `this()`
  // goes back to C(), which closes the loop 2:1, 3:1. Its loop keeps the last match, so
  // constructors of one sample class need different parameter counts to stay distinguishable.
  const std::vector<Case> cases = {
      {"to itself", "class C {\n C() { this(); }\n}\nvar x = 1;\n", {at("2:1")}},
      {"two constructors", "class C {\n C() { this(1); }\n C(int a) { this(); }\n}\nvar x = 1;\n", {at("2:1 3:1")}},
      // One placed after the cycle and leading into it reports it too, with its own location.
      {"into a cycle",
       "class C {\n C() { this(1); }\n C(int a) { this(); }\n C(int a, int b) { this(1); }\n}\nvar x = 1;\n",
       {at("2:1 3:1"), at("2:1 3:1 4:1")}},
      {"a chain without cycle", "class C {\n C() { this(1); }\n C(int a) { }\n}\nvar x = 1;\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(errorsOf(c.source), c.expected) << c.name << ":\n" << c.source;
}

// Finds a function or method by its short name, or gives null. The result points into the tree
// under root and must not outlive it.
parser::FunctionDeclaration* functionNamed(parser::Node& root, const std::string& name) {
  struct Finder : parser::VisitorVisitChildrenByDefault {
    using VisitorVisitChildrenByDefault::visit;
    std::string name;
    parser::FunctionDeclaration* found = nullptr;
    void visit(parser::FunctionDeclaration& node) override {
      // A later match replaces an earlier one, and children are visited after their parent, so an
      // inner function of the same name wins over the outer one. Samples should use the name once.
      if (node.name && node.name->name == name) found = &node;
      visitChildren(node);
    }
  } finder;
  finder.name = name;
  root.accept(finder);
  return finder.found;
}

// The directive is the library's; the flag is set here as the linker sets it.
std::vector<Diagnostic> conditionalInline(const std::string& source, const std::string& function) {
  // The callback runs after linking and binding but before the pass, so the pass already sees the
  // flag. With the library off, the front program is the sample itself.
  auto run = analyse({{"/p/a.kelv", source}}, false, true, [&](Programs& programs) {
    auto* declaration = functionNamed(*programs.front(), function);
    // ASSERT_NE leaves only the callback here. The pass still runs, with nothing marked, and the
    // test is already recorded as failed.
    ASSERT_NE(declaration, nullptr);
    annotation::setConditionalInline(*declaration);
  });
  return run ? run->errors() : std::vector<Diagnostic>{};
}

// These diagnostics carry code 0, so the message text is what tells them apart.
Diagnostic shape(const std::string& text, const char* at) { return {0, text, at}; }

TEST(ConditionalInline, TheShapeTheInlinerExpects) {
  const char* one = "'CONDITIONAL_INLINE' function must have one and only one parameter";
  const char* end = "'CONDITIONAL_INLINE' function must end by either return statement or expression statement";
  const char* begin = "'CONDITIONAL_INLINE' function must begin with if statement";
  // This body also ends with an if statement, yet only the parameter count is reported: one
  // function gives one diagnostic, and the count takes precedence over the ending.
  EXPECT_EQ(conditionalInline("function f(int a, int b) { if (a) { } }\nvar x = 1;\n", "f"),
            (std::vector<Diagnostic>{shape(one, "1:0")}));
  EXPECT_EQ(conditionalInline("function f(int a) { if (a == 1) { } }\nvar x = 1;\n", "f"),
            (std::vector<Diagnostic>{shape(end, "1:0")}));
  // An empty body breaks both the rule for the beginning and the one for the end; the ending is
  // what gets reported.
  EXPECT_EQ(conditionalInline("function f(int a) { }\nvar x = 1;\n", "f"),
            (std::vector<Diagnostic>{shape(end, "1:0")}));
  // The ending is right here, so the wrong first statement comes to light.
  EXPECT_EQ(conditionalInline("function f(int a) { var b = a; return b; }\nvar x = 1;\n", "f"),
            (std::vector<Diagnostic>{shape(begin, "1:0")}));
  // Meets all three rules: one parameter, an if statement first and a return last.
  EXPECT_EQ(conditionalInline("function f(int a) { if (a == 1) { return 1; } return 2; }\nvar x = 1;\n", "f"),
            std::vector<Diagnostic>{});
  // A declaration without a body has nothing to end with.
  EXPECT_EQ(conditionalInline("interface I { void f(int a); }\nvar x = 1;\n", "f"),
            (std::vector<Diagnostic>{shape(end, "1:14")}));
}

}  // namespace
}  // namespace kelv::frontend::testing
