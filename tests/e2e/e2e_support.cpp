#include "tests/e2e/e2e_support.h"

#include <cstdlib>

namespace kelv::e2e {

std::string kelvarPath() {
  const char* fromEnvironment = std::getenv("KELVAR_BIN");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : KELVAR_BIN_DEFAULT;
}

std::string nodePath() { return NODE_BIN_DEFAULT; }

RunResult runKelvar(const std::vector<std::string>& args, const std::string& cwd, bool readerGone) {
  return runProgram(kelvarPath(), args, cwd, readerGone ? Streams::ReaderGone : Streams::Separate);
}

void ScratchTest::SetUp() {
  dir = makeScratchDirectory("kelv-e2e");
  ASSERT_FALSE(dir.empty());
}

void ScratchTest::TearDown() { removeDirectory(dir); }

}  // namespace kelv::e2e
