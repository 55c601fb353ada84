#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelv::e2e {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Path of the kelvar binary under test (KELVAR_BIN, else the one this build made).
std::string kelvarPath();
// Node.js, or empty when the machine has none.
std::string nodePath();

// Runs a program with arguments in a working directory, with no standard input. With
// `readerGone`, standard output is a pipe whose reading end is already closed (`out` stays empty).
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     bool readerGone = false);
RunResult runKelvar(const std::vector<std::string>& args, const std::string& cwd, bool readerGone = false);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// A fresh scratch directory per test, removed afterwards.
class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& content) { writeFile(path(name), content); }
  RunResult kelvar(const std::vector<std::string>& args, bool readerGone = false) {
    return runKelvar(args, dir, readerGone);
  }

  std::string dir;
};

}  // namespace kelv::e2e
