// The main file, module merging and default constructors, through the real kelvar binary.
#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

const char kOk[] = " OK  (0) errors and (0) warnings\n";
// The tests that expect one error search for this line whole, so a second error or a warning would
// change the counts and fail them.
const char kFailedOneError[] = "  FAILED    (1) errors and (0) warnings\n";

class Symbols : public ScratchTest {};

TEST_F(Symbols, LoneModuleFileHasNoMainFile) {
  // The file holds nothing but a module, with no statement outside it, so it does not count as a
  // main file.
  write("lib.kelv", "module Shop { class Cart { } }\n");
  const auto r = kelvar({"lib.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  // The message carries no location, and the totals must follow it directly, so nothing else may
  // be printed between them.
  EXPECT_NE(r.out.find("[  ERROR  ] KELVE0301: No main file provided. Please provide a \"main file\" as the "
                       "application entry point\n" +
                       std::string(kFailedOneError)),
            std::string::npos)
      << r.out;
}

TEST_F(Symbols, TwoMainFilesAreBothNamed) {
  write("a.kelv", "void start() { }\nstart();\n");
  write("b.kelv", "\n\nvoid run() { }\nrun();\n");
  const auto r = kelvar({"a.kelv", "b.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string head =
      "[  ERROR  ] KELVE0302: More than one \"main file\" detected. Only one \"main file\" is allowed as the "
      "application entry point at line 1 char 0 at a.kelv\n";
  const auto at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  const auto next = r.out.find('\n', at + head.size());
  ASSERT_NE(next, std::string::npos);
  const std::string second = r.out.substr(at + head.size(), next - at - head.size());
  // Both positions are equal when only the indent comes before the second location. The two files
  // together make one error, not one each.
  EXPECT_EQ(second.find_first_not_of(' '), second.find("at line 3 char 0 at b.kelv")) << r.out;
  EXPECT_NE(r.out.find(kFailedOneError), std::string::npos) << r.out;
}

TEST_F(Symbols, ModuleMemberDefinedInTwoFiles) {
  write("one.kelv", "module Shop {\n  class Cart { }\n}\n");
  write("two.kelv", "module Shop {\n  class Order { }\n  class Cart { }\n}\n");
  write("main.kelv", "import Shop;\nShop.Order order = new Shop.Order();\n");
  const auto r = kelvar({"one.kelv", "two.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  const std::string head =
      "[  ERROR  ] KELVE0107: Duplicate definition for module member `Shop.Cart'. Rename or remove the duplicate "
      "definition at line 2 char 2 at one.kelv\n";
  const auto at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  // The search starts after the head, so the second location must come later in the output than
  // the first.
  EXPECT_NE(r.out.find("at line 3 char 2 at two.kelv\n", at + head.size()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kFailedOneError), std::string::npos) << r.out;
}

TEST_F(Symbols, ModuleMemberClashingWithTheLibrary) {
  // The library's declaration has no location, so only the user's is named.
  write("mine.kelv", "module System {\n  class Object { }\n}\n");
  // The top-level call makes this the main file. It does not import `System`, so the clash is
  // found without an import, and no total is checked here.
  write("main.kelv", "go();\n");
  const auto r = kelvar({"mine.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("[  ERROR  ] KELVE0107: Duplicate definition for module member `System.Object'. Rename or "
                       "remove the duplicate definition at line 2 char 2 at mine.kelv\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Symbols, FilesOfOneModuleSeeEachOthersMembers) {
  // Same-named functions of two declarations join one overload set instead of colliding.
  write("cart.kelv", "module Shop {\n  class Cart { }\n  void log() { }\n}\n");
  // `Cart` is used bare although it is declared in cart.kelv, and this `log` takes an int where
  // the other takes nothing. The call `Shop.log()` in main.kelv therefore needs the overload from
  // cart.kelv.
  write("order.kelv", "module Shop {\n  class Order { Cart cart; }\n  void log(int level) { }\n}\n");
  write("main.kelv", "import Shop;\nShop.Order order = new Shop.Order();\nShop.log();\n");
  const auto r = kelvar({"cart.kelv", "order.kelv", "main.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(kOk), std::string::npos) << r.out;
}

TEST_F(Symbols, ClassesWithoutConstructorsCanBeCreated) {
  // `Point` declares no constructor and is created without arguments, while `Named` is created
  // through the one it declares, with its int argument.
  write("main.kelv",
        "class Point { int x; }\n"
        "class Named { Named(int n) { } }\n"
        "Point p = new Point();\n"
        "Named n = new Named(1);\n");
  const auto r = kelvar({"main.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(kOk), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kelv::e2e
