// Damaged archives: every one must end in an archive error or in well-formed trees.
#include <gtest/gtest.h>

#include <sstream>

#include "archive_test_support.h"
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
    std::istringstream in(bytes.substr(0, length), std::ios::binary);
    EXPECT_THROW(createAstSerializer(false)->deserialize(in), cereal::Exception) << "length " << length;
  }
}

TEST(CorruptedArchive, EverySingleByteChangeIsSurvived) {
  std::string bytes = corpusBytes();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const char kept = bytes[at];
    for (unsigned char replacement : {static_cast<unsigned char>(~kept), static_cast<unsigned char>(kept ^ 1),
                                      static_cast<unsigned char>(0x80), static_cast<unsigned char>(0xFF)}) {
      bytes[at] = static_cast<char>(replacement);
      readDamagedArchive(bytes);
    }
    bytes[at] = kept;
  }
}

}  // namespace
}  // namespace kelv::parser::testing
