// Damaged archives: every one must end in an archive error or in well-formed trees.
#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "common/sanitizer.h"
#include "corpus.h"
#include "fuzz_reader_body.h"

namespace kelv::parser::testing {
namespace {

const std::string& corpusBytes() {
  static const std::string bytes = write(CorpusBuilder::programs());
  return bytes;
}

TEST(CorruptedArchive, EveryTruncationFailsWithAnArchiveError) {
  const std::string& bytes = corpusBytes();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::string truncated = bytes.substr(0, length);
    std::istringstream in(truncated, std::ios::binary);
    EXPECT_THROW(createAstSerializer(false)->deserialize(in), cereal::Exception) << "length " << length;
    EXPECT_TRUE(readDamagedArchive(truncated)) << "length " << length;
  }
}

// Every byte is changed to each replacement; the sanitized builds, where each read costs many times as
// much, give each byte two of them in turn, so that every replacement still meets half of the bytes.
constexpr std::size_t kReplacementsPerByte = KELV_ADDRESS_SANITIZER ? 2 : 4;

TEST(CorruptedArchive, EverySingleByteChangeIsSurvived) {
  std::string bytes = corpusBytes();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char kept = bytes[at];
    const unsigned char replacements[] = {static_cast<unsigned char>(~kept), static_cast<unsigned char>(kept ^ 1),
                                          static_cast<unsigned char>(0x80), static_cast<unsigned char>(0xFF)};
    for (std::size_t round = 0; round < kReplacementsPerByte; ++round) {
      const unsigned char replacement = replacements[(at + round) % std::size(replacements)];
      bytes[at] = static_cast<char>(replacement);
      EXPECT_TRUE(readDamagedArchive(bytes)) << "byte " << at << " set to " << static_cast<int>(replacement);
    }
    bytes[at] = kept;
  }
}

std::vector<std::string> fuzzFiles(const std::string& folder) {
  const std::string file = __FILE__;
  const std::string dir = file.substr(0, file.rfind('/')) + "/fuzz/" + folder;
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] != '.') files.push_back(dir + "/" + entry->d_name);
    }
    closedir(d);
  }
  return files;
}

// The reader fuzzer's seeds and every archive it once failed on (scripts/run_reader_fuzzer.sh).
TEST(CorruptedArchive, FuzzFindingsAreSurvived) {
  std::vector<std::string> files = fuzzFiles("seeds");
  ASSERT_FALSE(files.empty());
  const auto findings = fuzzFiles("regressions");
  files.insert(files.end(), findings.begin(), findings.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(readDamagedArchive(bytes.str()));
  }
}

}  // namespace
}  // namespace kelv::parser::testing
