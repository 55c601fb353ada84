// Every example program with an expected output (examples/NAME.expected) compiles without a
// diagnostic and prints exactly those lines, both under Node.js and with `kelvar -e`.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

std::vector<std::string> examplesWithExpectations() {
  std::vector<std::string> names;
  if (DIR* d = opendir(EXAMPLES_DIR)) {
    while (dirent* entry = readdir(d)) {
      const std::string file = entry->d_name;
      const std::size_t dot = file.rfind(".kelv");
      if (dot == std::string::npos || dot + 5 != file.size()) continue;
      const std::string name = file.substr(0, dot);
      if (fileExists(std::string(EXAMPLES_DIR) + "/" + name + ".expected")) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Examples : public ScratchTest {};

TEST_F(Examples, EachPrintsItsExpectedLinesInBothEngines) {
  const auto names = examplesWithExpectations();
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string source = std::string(EXAMPLES_DIR) + "/" + name + ".kelv";
    const std::string expected = readFile(std::string(EXAMPLES_DIR) + "/" + name + ".expected");
    const RunResult compiled = kelvar({source, "-o", path(name + ".js")});
    ASSERT_EQ(compiled.exitCode, 0) << compiled.out << compiled.err;
    EXPECT_NE(compiled.out.find("(0) errors and (0) warnings"), std::string::npos) << compiled.out;
    if (!nodePath().empty()) {
      const RunResult node = runProgram(nodePath(), {path(name + ".js")}, dir);
      EXPECT_EQ(node.exitCode, 0) << node.err;
      EXPECT_EQ(node.out, expected);
    }
    const RunResult embedded = kelvar({source, "-e"});
    EXPECT_EQ(embedded.exitCode, 0) << embedded.err;
    // The compiler's own lines come first; the program's follow the summary line.
    const std::size_t summary = embedded.out.find("warnings\n");
    ASSERT_NE(summary, std::string::npos) << embedded.out;
    EXPECT_EQ(embedded.out.substr(summary + 9), expected);
  }
}

}  // namespace
}  // namespace kelv::e2e
