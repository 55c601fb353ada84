// Cycles among static initializers (error 198), with the names inside each file bound.
#include <gtest/gtest.h>

#include "tests/frontend/sema/sema_support.h"

namespace kelv::frontend::testing {
namespace {

// Puts the module in a file of its own and imports it from a second one, so the positions expected
// below are those of the module's text.
std::vector<Diagnostic> moduleErrors(const std::string& module) {
  auto run = analyse({{"/p/a.kelv", module}, {"/p/m.kelv", "import M;\nvar x = 1;\n"}});
  return run ? run->errors() : std::vector<Diagnostic>{};
}

// A static field read above its declaration in its own class is also undeclared there.
Diagnostic undeclared(const std::string& name, const char* at) {
  return {1, "`" + name + "' has not been declared", at};
}

Diagnostic cycle(const std::string& fqn, const char* at) {
  return {198,
          "Cyclic dependency involving `" + fqn +
              "'. Cyclic dependency is not allowed for external statements and static members",
          at};
}

TEST(StaticDependencies, Cycles) {
  // The named field is the one whose initializer leads back to the start: A.a reads B.b, B.b reads
  // A.a, so b is reported. In the constructor case the body is empty and the cycle runs through
  // the initializer of the instance field v, which `new S()` executes.
  const std::vector<Case> cases = {
      {"two fields of one class",
       "module M { class A {\n static int a = b;\n static int b = a;\n} }",
       {undeclared("b", "2:16"), cycle("b", "3:16")}},
      {"fields of two classes",
       "module M { class A {\n static int a = B.b;\n}\nclass B {\n static int b = A.a;\n} }",
       {cycle("b", "5:16")}},
      {"through a static method",
       "module M { class S {\n static int s = get();\n static int get() { return s; }\n} }",
       {cycle("s", "2:16")}},
      {"through a constructor",
       "module M { class S {\n static S one = new S();\n int v = S.one == null ? 0 : 1;\n S() { }\n} }",
       {cycle("one", "2:16")}},
      {"only the first cycle is reported",
       "module M { class A {\n static int a = b;\n static int b = a;\n static int c = d;\n static int d = c;\n} }",
       {undeclared("b", "2:16"), cycle("b", "3:16"), undeclared("d", "4:16")}},
  };
  // The lists are compared in order, so an undeclared-name error must stand where it is reported
  // relative to the cycle error.
  for (const Case& c : cases) EXPECT_EQ(moduleErrors(c.source), c.expected) << c.name << ":\n" << c.source;
}

TEST(StaticDependencies, Accepted) {
  const char* sources[] = {
      "module M { class A {\n static int b = 1;\n static int a = b;\n} }",
      // The static constructor is taken out of its own dependencies.
      "module M { class A {\n static int a;\n static A() { a = 1; }\n} }",
      "module M { class A {\n static int a = B.b;\n}\nclass B {\n static int b;\n static B() { b = 2; }\n} }",
  };
  // Each source is a complete module M, as the importing file added by moduleErrors requires.
  for (const char* source : sources) EXPECT_EQ(moduleErrors(source), std::vector<Diagnostic>{}) << source;
  // Outside modules static fields take no part; only the order of the two is wrong.
  EXPECT_EQ(errorsOf("class A {\n static int a = b;\n static int b = a;\n}\nvar x = 1;\n"),
            std::vector<Diagnostic>{undeclared("b", "2:16")});
}

TEST(StaticDependencies, AFieldWithoutInitializerDependsOnTheStaticConstructor) {
  auto run = analyse(
      {{"/p/a.kelv",
        "module M { class A {\n static int a;\n static A() { a = 1; }\n}\nclass B {\n static int b = A.a;\n} }"},
       {"/p/m.kelv", "import M;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  // Stops the test before front() is called on an empty list.
  ASSERT_EQ(run->staticConstructors.size(), 1u);
  Symbol* constructor = run->staticConstructors.front();
  Symbol* b = run->node("M.B.b");
  ASSERT_NE(b, nullptr);
  // B.b reads A.a, whose value is set only in the static constructor, so the edge goes from that
  // constructor to B.b: the constructor has to be written first.
  EXPECT_TRUE(run->graph.node(run->graph.findNode(constructor)).count(run->graph.findNode(b)));
}

TEST(StaticDependencies, InitializedExternalsTakePartWhereverDeclared) {
  // There is no module here, and the cycle is still found, unlike for static fields of a class
  // outside modules. The initializer of a also reads b before its declaration, hence the extra
  // error.
  auto run = analyse({{"/p/m.kelv", "external a = b;\nexternal b = a;\nvar x = 1;\n"}});
  ASSERT_TRUE(run);
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{undeclared("b", "1:13"), cycle("b", "2:13")}));
}

}  // namespace
}  // namespace kelv::frontend::testing
