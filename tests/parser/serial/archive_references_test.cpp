// The table of the library's references, laid out beside the archive.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "parser/serial/archive_references.h"

namespace kelv::parser::testing {
namespace {

// The first program has five references, of which those numbered 0 and 3 are unresolved. The
// second has none, so an empty list is laid out and read back too.
std::vector<RecordedReferences> twoPrograms() {
  std::vector<RecordedReferences> programs(2);
  programs[0].count = 5;
  programs[0].unresolved = {0, 3};
  programs[1].count = 0;
  return programs;
}

TEST(ArchiveReferences, ReadBackAsLaidOut) {
  const auto programs = twoPrograms();
  // 1234 takes the place of the archive's size. It is laid into the table, and the reader has to
  // be given the same size to accept it.
  const auto words = layOutReferences(programs, 1234);
  const auto read = readReferences(words.data(), words.size(), 1234, 2);
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].count, programs[i].count);
    EXPECT_EQ(std::vector<std::uint32_t>(read[i].unresolved, read[i].unresolved + read[i].size),
              programs[i].unresolved);
  }
}

// Each damage leaves the loader no table, so that every reference is looked up.
TEST(ArchiveReferences, TablesThatDoNotMatchReadAsNone) {
  const auto laidOut = layOutReferences(twoPrograms(), 1234);
  // A table can fail to match in two ways: its words are altered by damage, or they are intact and
  // the reader is given another archive size or program count.
  const struct {
    const char* name;
    std::function<void(std::vector<std::uint32_t>&)> damage;
    std::size_t archiveSize;
    std::size_t programCount;
  } cases[] = {
      {"no table", [](auto& w) { w.clear(); }, 1234, 2},
      {"another archive", [](auto&) {}, 1235, 2},
      {"another number of programs", [](auto&) {}, 1234, 3},
      {"cut short", [](auto& w) { w.pop_back(); }, 1234, 2},
      {"a word more", [](auto& w) { w.push_back(0); }, 1234, 2},
      {"an ordinal changed", [](auto& w) { w[w.size() - 3] ^= 1; }, 1234, 2},
      {"a count changed", [](auto& w) { w[3] += 1; }, 1234, 2},
      {"the check word changed", [](auto& w) { w[0] ^= 1; }, 1234, 2},
  };
  for (const auto& one : cases) {
    // Works on a copy, so that each case starts from the intact table.
    auto words = laidOut;
    one.damage(words);
    // An accepted table gives one entry per program, so an empty result can only mean that it was
    // refused.
    EXPECT_TRUE(readReferences(words.data(), words.size(), one.archiveSize, one.programCount).empty()) << one.name;
  }
}

}  // namespace
}  // namespace kelv::parser::testing
