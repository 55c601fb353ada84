// Runs one file test: kelvar_filetest --kelvar PATH [--node PATH] [--name NAME] [--update] CASE
// KELV_UPDATE_FILE_TESTS=1 in the environment also turns on the update mode.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "tests/filetest/case_runner.h"

namespace {

int usage() {
  std::cerr << "usage: kelv_filetest --kelvar PATH [--node PATH] [--name NAME] [--update] CASE\n";
  return 2;
}

bool updateRequested() {
  const char* value = std::getenv("KELV_UPDATE_FILE_TESTS");
  return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  kelv::filetest::RunnerOptions options;
  options.update = updateRequested();
  std::string name, casePath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--kelvar" && hasValue) {
      options.kelvar = argv[++i];
    } else if (arg == "--node" && hasValue) {
      options.node = argv[++i];
    } else if (arg == "--name" && hasValue) {
      name = argv[++i];
    } else if (arg == "--update") {
      options.update = true;
    } else if (casePath.empty() && !arg.empty() && arg[0] != '-') {
      casePath = arg;
    } else {
      return usage();
    }
  }
  if (options.kelvar.empty() || casePath.empty()) return usage();
  // The programs run inside a scratch folder.
  options.kelvar = std::filesystem::absolute(options.kelvar).string();
  // CMake spells a Node.js it did not find this way.
  if (options.node.size() >= 9 && options.node.compare(options.node.size() - 9, 9, "-NOTFOUND") == 0) {
    options.node.clear();
  }
  if (!options.node.empty()) options.node = std::filesystem::absolute(options.node).string();
  const bool passed = kelv::filetest::runCase(casePath, name.empty() ? casePath : name, options, std::cout);
  return passed ? 0 : 1;
}
