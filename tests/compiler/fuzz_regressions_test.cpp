// Inputs the whole-compiler fuzzer found (and its seeds): each must compile to diagnostics or
// an output without an exception; the sanitizer run catches what a crash would have been.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/compiler/fuzz/compile_input.h"

namespace kelv::compiler {
namespace {

std::vector<std::string> fixtures() {
  std::string here = __FILE__;
  here = here.substr(0, here.rfind('/')) + "/fuzz/";
  std::vector<std::string> files;
  for (const char* folder : {"seeds", "regressions"}) {
    if (DIR* d = opendir((here + folder).c_str())) {
      while (dirent* entry = readdir(d)) {
        if (entry->d_name[0] != '.') files.push_back(here + folder + "/" + entry->d_name);
      }
      closedir(d);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(CompileFuzzRegressions, EveryFixtureCompilesWithoutException) {
  const auto files = fixtures();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    EXPECT_NO_THROW(fuzz::compileInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) << file;
  }
}

}  // namespace
}  // namespace kelv::compiler
