/*
 * Picks the kelvar and Node.js binaries, runs kelvar in a given folder, and gives each test a
 * scratch directory whose generated files are checked before it is removed.
 */
#include "tests/e2e/e2e_support.h"

#include <cstdlib>

#include "tests/e2e/javascript_check.h"

namespace kelv::e2e {

std::string kelvarPath() {
  const char* fromEnvironment = std::getenv("KELVAR_BIN");
  // A KELVAR_BIN set to the empty string counts as unset.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : KELVAR_BIN_DEFAULT;
}

std::string nodePath() { return usableNode(NODE_BIN_DEFAULT); }

RunResult runKelvar(const std::vector<std::string>& args, const std::string& cwd, bool readerGone) {
  return runProgram(kelvarPath(), args, cwd, readerGone ? Streams::ReaderGone : Streams::Separate);
}

void ScratchTest::SetUp() {
  dir = makeScratchDirectory("kelv-e2e");
  ASSERT_FALSE(dir.empty());
}

// Whatever the test checked, every file kelvar wrote must be JavaScript that Node.js accepts.
void ScratchTest::TearDown() {
  // TearDown runs even after SetUp failed, and then dir is empty.
  if (!dir.empty()) {
    const std::string problems = generatedFilesProblems(nodePath(), dir);
    EXPECT_EQ(problems, "") << "Node.js rejects generated JavaScript";
  }
  removeDirectory(dir);
}

}  // namespace kelv::e2e
