#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/process.h"

namespace kelv::e2e {

// Path of the kelvar binary under test (KELVAR_BIN, else the one this build made).
std::string kelvarPath();
// Node.js, or empty when the machine has none.
std::string nodePath();

RunResult runKelvar(const std::vector<std::string>& args, const std::string& cwd, bool readerGone = false);

// A fresh scratch directory per test, removed afterwards; the JavaScript files that kelvar wrote
// into it are checked by Node.js first.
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
