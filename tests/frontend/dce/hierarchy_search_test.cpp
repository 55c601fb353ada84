// The searches below a class (the overriders of a virtual method, the live classes below one
// whose `this` escapes): what they keep, and their work, counted in structs looked at, which
// grows with the classes below the owner and not with the methods that share its name.
#include <gtest/gtest.h>

#include <string>

#include "tests/frontend/dce/usage_support.h"

namespace kelv::frontend::testing {
namespace {

// `modules` modules that each declare a base class with a virtual method and a subclass that
// overrides it, all named alike, the base's `this` escaping; the code after them calls each
// through its base.
std::vector<std::string> sameNamedOverrides(int modules) {
  std::string declarations;
  std::string main = "import System;\nimport App;\n";
  for (int i = 0; i < modules; ++i) {
    const std::string m = "App.M" + std::to_string(i);
    declarations +=
        "module " + m + " {\n" +
        "  public class Base { public virtual int scale() { return 1; } public Base me() { return this; } }\n"
        "  public class Derived : Base { public override int scale() { return 2; } }\n"
        "}\n";
    main += m + ".Base b" + std::to_string(i) + " = new " + m + ".Derived();\n";
    main += "Console.log(b" + std::to_string(i) + ".me().scale());\n";
  }
  return {declarations, main};
}

std::uint64_t searchSteps(int modules) {
  auto compiled = compileAndAnalyze(sameNamedOverrides(modules));
  EXPECT_EQ(compiled->errors.substr(0, 200), "");
  EXPECT_EQ(compiled->used("App.M0.Derived.scale"), 1);
  EXPECT_EQ(compiled->used("App.M" + std::to_string(modules - 1) + ".Derived.scale"), 1);
  return compiled->compiler->state().hierarchySteps;
}

TEST(HierarchySearch, WorkGrowsWithTheProgramNotWithTheSquareOfSameNamedMethods) {
  const std::uint64_t small = searchSteps(1000);
  const std::uint64_t large = searchSteps(4000);
  ASSERT_GT(small, 1000u);  // each module's search looks at its own subclass at least
  EXPECT_LE(large, 4 * small) << small << " then " << large;
}

// What the walk down must still find: overrides below a class that does not declare the
// method, an interface's method implemented by a subclass of its implementing class, and no
// same-named method of an unrelated class.
TEST(HierarchySearch, OverridersAreFoundThroughEveryLevelBelowTheOwner) {
  auto compiled = compileAndAnalyze({"interface IShape { int measure(); }\n"
                                     "class Plain : IShape { override int measure() { return 1; } }\n"
                                     "class Fancy : Plain { override int measure() { return 2; } }\n"
                                     "class Root { virtual int scale() { return 1; } }\n"
                                     "class Middle : Root { }\n"
                                     "class Leaf : Middle { override int scale() { return 3; } }\n"
                                     "class Stranger { int scale() { return 4; } int measure() { return 5; } }\n"
                                     "Stranger s = new Stranger();\n"
                                     "IShape shape = new Fancy();\n"
                                     "shape.measure();\n"
                                     "Root root = new Leaf();\n"
                                     "root.scale();\n"},
                                    true, true);
  ASSERT_EQ(compiled->errors, "");
  EXPECT_EQ(compiled->used("Fancy.measure"), 1);
  EXPECT_EQ(compiled->used("Plain.measure"), 1);
  EXPECT_EQ(compiled->used("Leaf.scale"), 1);
  EXPECT_EQ(compiled->used("Stranger.scale"), 0);
  EXPECT_EQ(compiled->used("Stranger.measure"), 0);
}

}  // namespace
}  // namespace kelv::frontend::testing
