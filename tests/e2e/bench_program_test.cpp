// The benchmark's generated programs are real programs: a small instance of each shape compiles
// without a diagnostic and prints what its code computes, under Node.js and with `kelvar -e`.
#include <string>
#include <vector>

#include "bench/compiler/realistic_program.h"
#include "bench/parser/typed_program.h"
#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class BenchPrograms : public ScratchTest {
 protected:
  // Compiles the files written into the scratch directory and returns what the program prints in
  // Node.js, after checking that `kelvar -e` prints the same.
  std::string compileAndRun(const std::vector<std::string>& names) {
    std::vector<std::string> args;
    for (const auto& name : names) args.push_back(path(name));
    args.push_back("-o");
    args.push_back(path("out.js"));
    const RunResult compiled = kelvar(args);
    EXPECT_EQ(compiled.exitCode, 0) << compiled.out << compiled.err;
    EXPECT_NE(compiled.out.find("(0) errors and (0) warnings"), std::string::npos) << compiled.out;
    args.resize(names.size());
    args.push_back("-e");
    const RunResult embedded = kelvar(args);
    EXPECT_EQ(embedded.exitCode, 0) << embedded.err;
    const std::size_t summary = embedded.out.find("warnings\n");
    const std::string printed = summary == std::string::npos ? std::string() : embedded.out.substr(summary + 9);
    if (nodePath().empty()) return printed;
    const RunResult node = runProgram(nodePath(), {path("out.js")}, dir);
    EXPECT_EQ(node.exitCode, 0) << node.err;
    EXPECT_EQ(node.out, printed);
    return node.out;
  }
};

// Driver n measures a circle of radius 1 (3), a square of side 2 (4) and a tile of side 1 with
// n % 3 + 1 columns, applies 1 to a square of side 3 (3) and a tile of side 2 (2, Square's apply),
// adds Calc.scale(0.5) = 2 and 2n + 2 * 3; from module 1 on, the square of the module before scaled
// to side 3 (9) and its Calc.scale(1) = 2. The greatest of "circle" and "abab" is "circle".
TEST_F(BenchPrograms, RealisticShapeCompilesCleanAndPrintsWhatItComputes) {
  const auto files = bench::generateRealisticProgram(800);
  ASSERT_GE(files.size(), 4u);
  std::vector<std::string> names;
  for (const auto& file : files) {
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    write(name, file.text);
    names.push_back(name);
  }
  std::string expected;
  for (std::size_t n = 0; n + 1 < files.size(); ++n) {
    const std::size_t sum = 3 + 4 + (n % 3 + 1) + 3 + 2 + 2 + 2 * n + 6 + (n > 0 ? 11 : 0);
    expected += "M" + std::to_string(n) + " " + std::to_string(sum) + " circle,shape,tile" + std::to_string(n % 3 + 1) +
                " circle\n";
  }
  EXPECT_EQ(compileAndRun(names), expected);
}

// Each class's describe(true) of a store made with one count of 1 and the label "first".
TEST_F(BenchPrograms, SingleFileShapeCompilesCleanAndPrintsEveryStore) {
  std::string main;
  write("shop.kelv", bench::generateTypedProgram(300, &main));
  write("main.kelv", main);
  const std::string printed = compileAndRun({"shop.kelv", "main.kelv"});
  std::string expected;
  for (std::size_t at = main.find("Console.log"); at != std::string::npos; at = main.find("Console.log", at + 1)) {
    expected += "first, small1\n";
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(printed, expected);
}

}  // namespace
}  // namespace kelv::e2e
