// Inputs that once crashed, hung or exhausted the parser (and the fuzzer seeds): each must
// parse or fail with ParseError in every mode, reading a number of tokens bounded by its size.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/parse.h"

namespace kelv::parser {
namespace {

std::string fuzzDirectory() {
  std::string file = __FILE__;
  return file.substr(0, file.rfind('/')) + "/fuzz";
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
    }
    closedir(d);
  }
  return files;
}

// The parser's bound on re-reading ambiguous constructs, with room for the final readings.
constexpr std::uint64_t kTokensPerByte = 70;
constexpr std::uint64_t kTokensSlack = 120000;

TEST(FuzzRegressions, EveryFixtureEndsCleanly) {
  std::vector<std::string> files = filesIn(fuzzDirectory() + "/regressions");
  const auto seeds = filesIn(fuzzDirectory() + "/seeds");
  files.insert(files.end(), seeds.begin(), seeds.end());
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    for (std::uint32_t options : {0u, 8u, 9u}) {  // strict, tolerant, tolerant with doc comments
      ParseWork work;
      try {
        parseShared(content.str(), std::make_shared<std::string>(file), options, &work);
      } catch (const ParseError&) {
      }
      // Re-reading is bounded by the input's size, whatever the machine's speed.
      EXPECT_LE(work.tokensRead, kTokensPerByte * content.str().size() + kTokensSlack)
          << file << " read " << work.tokensRead << " tokens";
    }
  }
}

}  // namespace
}  // namespace kelv::parser
