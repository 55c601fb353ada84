// Inputs that once crashed, hung or exhausted the parser (and the fuzzer seeds): each must
// parse or fail with ParseError in every mode, reading a number of tokens bounded by its size.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/large_stack.h"
#include "parser/parse.h"
#include "parser/parser.h"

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

// What the parser may spend on re-reading a statement, per byte of it, plus one plain reading
// and the unfinished readings when its budget runs out.
constexpr std::uint64_t kTokensPerByte = Parser::kForkTokensPerByte + 2;
constexpr std::uint64_t kTokensSlack = 1024;

// Parses on the compile stack, as the driver does, and answers the tokens read.
std::uint64_t tokensToParse(const std::string& source, std::uint32_t options) {
  ParseWork work;
  common::runOnLargeStack([&] {
    try {
      parseShared(source, std::make_shared<std::string>("fixture.kelv"), options, &work);
    } catch (const ParseError&) {
    }
  });
  return work.tokensRead;
}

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
      const std::uint64_t tokens = tokensToParse(content.str(), options);
      // Re-reading is bounded by the input's size, whatever the machine's speed.
      EXPECT_LE(tokens, kTokensPerByte * content.str().size() + kTokensSlack)
          << file << " read " << tokens << " tokens";
    }
  }
}

// Nested generic calls in function expressions: every level holds a choice point and re-reads
// everything inside it. Its re-reading must be paid by its own text, not by the file's.
TEST(FuzzRegressions, OneStatementSpendsOnlyItsOwnBudget) {
  std::string prefix;
  for (int i = 0; i < 24; ++i) prefix += "f<T>(function () { ";
  prefix += "f<T>() { x; ";
  for (int i = 0; i < 24; ++i) prefix += "}); ";
  prefix += "\n";
  std::uint64_t strictTokens = 0;
  for (std::size_t lines : {1000u, 4000u, 16000u}) {
    std::string source = prefix;
    for (std::size_t i = 0; i < lines; ++i) source += "y;\n";
    // Strict parsing fails in the prefix: what follows it costs nothing.
    const std::uint64_t strict = tokensToParse(source, 0);
    EXPECT_LE(strict, kTokensPerByte * prefix.size() + kTokensSlack) << lines << " lines";
    if (strictTokens != 0) {
      EXPECT_EQ(strict, strictTokens) << lines << " lines";
    }
    strictTokens = strict;
    // Tolerant parsing reads the whole file inside the unclosed body.
    const std::uint64_t tolerant = tokensToParse(source, 8);
    EXPECT_LE(tolerant, kTokensPerByte * source.size() + kTokensSlack) << lines << " lines";
  }
}

}  // namespace
}  // namespace kelv::parser
