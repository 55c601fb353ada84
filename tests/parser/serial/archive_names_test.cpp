// The names table that lets the in-place reader intern each distinct name once.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "corpus.h"
#include "fuzz_reader_body.h"
#include "tree_dump.h"

namespace kelv::parser::testing {
namespace {

// Fills names as a side effect of writing: the table describes just the bytes returned, so the two
// have to be kept together.
std::string writeWithNames(const Programs& programs, ArchiveNames& names) {
  std::ostringstream out(std::ios::binary);
  createAstSerializer(false)->serialize(programs, out, names);
  return out.str();
}

// Reduces the read to a string, so that reads with different tables, or of damaged bytes, can be
// compared with a plain EXPECT_EQ.
std::string outcomeWithTable(const std::string& bytes, const ArchiveNameTable& table) {
  return outcomeOf([&] { return createAstSerializer(false)->deserializeLinked(bytes.data(), bytes.size(), table); });
}

// The yardstick for outcomeWithTable(): the same bytes read through the overload that takes no
// table.
std::string outcomeInPlace(const std::string& bytes) {
  return outcomeOf([&] { return createAstSerializer(false)->deserializeLinked(bytes.data(), bytes.size()); });
}

TEST(ArchiveNames, EachNameOnceInOrderOfFirstUseAndTheBytesUnchanged) {
  auto& c = CorpusBuilder::make();
  OwnedList<Statement> body;
  body.push_back(CorpusBuilder::exprStatement(CorpusBuilder::ref("x")));
  body.push_back(c.createVariableStatement(
      c.createVariableDeclaration(CorpusBuilder::list<VariableDeclarator>(
                                      c.createVariableDeclarator(CorpusBuilder::name("y"), CorpusBuilder::ref("x"))),
                                  CorpusBuilder::type("int", true))));
  body.push_back(CorpusBuilder::exprStatement(c.createStringLiteral("x", "'x'")));  // a text, not a name
  body.push_back(CorpusBuilder::exprStatement(CorpusBuilder::ref("y")));
  Programs programs;
  programs.push_back(c.createProgram(std::move(body), nullptr, {}));
  ArchiveNames names;
  const std::string bytes = writeWithNames(programs, names);
  // Collecting names must not alter the archive, so the plain write gives the same bytes.
  EXPECT_EQ(bytes, write(programs));
  EXPECT_EQ(names.distinct, (std::vector<std::string>{"x", "y", "int"}));
  // One number for each use, as an index into distinct: x, then the declared y, its initializer x,
  // the type int, and the last y. The string literal adds none.
  EXPECT_EQ(names.order, (std::vector<std::uint32_t>{0, 1, 0, 2, 1}));
  const ArchiveNameLayout layout = layOutNames(names);
  EXPECT_EQ(layout.text, "xyint");
  // Names are stored end to end, each one starting where the one before ends: "int" takes
  // positions 2 to 5 of the text, the end not included.
  EXPECT_EQ(layout.ends, (std::vector<std::uint32_t>{1, 2, 5}));
  EXPECT_EQ(outcomeWithTable(bytes, layout.table()), outcomeInPlace(bytes));
}

TEST(ArchiveNames, SecondWriteStartsAFreshTable) {
  // The serializer is shared on purpose. If it kept names from the first write, the second table
  // would come out different.
  auto serializer = createAstSerializer(false);
  const auto programs = CorpusBuilder::programs();
  ArchiveNames first, second;
  std::ostringstream a(std::ios::binary), b(std::ios::binary);
  serializer->serialize(programs, a, first);
  serializer->serialize(programs, b, second);
  EXPECT_EQ(first.distinct, second.distinct);
  EXPECT_EQ(first.order, second.order);
  // Two empty tables would be equal as well, so the comparisons above need this to mean anything.
  EXPECT_FALSE(first.distinct.empty());
}

// A table that has lost step with the bytes must not put a wrong name in a tree.
TEST(ArchiveNames, WrongTablesGiveTheTreesTheBytesHold) {
  ArchiveNames names;
  const std::string bytes = writeWithNames(CorpusBuilder::programs(), names);
  const std::string expected = outcomeInPlace(bytes);
  // The intact table has to work first; otherwise a mismatch below could not be put down to the
  // damage.
  ASSERT_EQ(outcomeWithTable(bytes, layOutNames(names).table()), expected);
  const struct {
    const char* name;
    std::function<void(ArchiveNameLayout&)> damage;
  } cases[] = {
      {"no table", [](ArchiveNameLayout& l) { l = ArchiveNameLayout(); }},
      {"order shifted by one", [](ArchiveNameLayout& l) { l.order.erase(l.order.begin()); }},
      {"order cut short", [](ArchiveNameLayout& l) { l.order.resize(l.order.size() / 2); }},
      {"order longer", [](ArchiveNameLayout& l) { l.order.insert(l.order.end(), 50, 0); }},
      {"number beyond the names", [](ArchiveNameLayout& l) { l.order[l.order.size() / 2] = 0xFFFF; }},
      {"two numbers swapped", [](ArchiveNameLayout& l) { std::swap(l.order[0], l.order[1]); }},
      {"a name's text changed", [](ArchiveNameLayout& l) { l.text[l.text.size() / 2] ^= 1; }},
      {"ends out of order", [](ArchiveNameLayout& l) { std::swap(l.ends[0], l.ends[1]); }},
      {"names missing", [](ArchiveNameLayout& l) { l.ends.resize(1); }},
  };
  for (const auto& one : cases) {
    // Laid out anew for each case, as the damage is done in place and must not add up.
    ArchiveNameLayout layout = layOutNames(names);
    ASSERT_GE(layout.order.size(), 2u);
    ASSERT_GE(layout.ends.size(), 2u);
    // With two equal numbers in front, swapping them would change nothing and that case would test
    // an intact table.
    ASSERT_NE(layout.order[0], layout.order[1]);
    one.damage(layout);
    EXPECT_EQ(outcomeWithTable(bytes, layout.table()), expected) << one.name;
  }
}

TEST(ArchiveNames, DamagedBytesFailAsTheyDoWithoutATable) {
  ArchiveNames names;
  std::string bytes = writeWithNames(CorpusBuilder::programs(), names);
  const ArchiveNameLayout layout = layOutNames(names);
  // The table still describes the whole archive, so it promises more names than the cut bytes may
  // hold. What counts is that the outcome is the same with and without it, whatever that outcome
  // is.
  for (std::size_t length = 0; length < bytes.size(); length += 7) {
    const std::string truncated = bytes.substr(0, length);
    EXPECT_EQ(outcomeWithTable(truncated, layout.table()), outcomeInPlace(truncated)) << "length " << length;
  }
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const char kept = bytes[at];
    // Inverting all the bits gives a different byte whatever its value was. It is put back after
    // the comparison, so each round has exactly one damaged byte.
    bytes[at] = static_cast<char>(~kept);
    EXPECT_EQ(outcomeWithTable(bytes, layout.table()), outcomeInPlace(bytes)) << "byte " << at;
    bytes[at] = kept;
  }
}

TEST(ArchiveNames, MoreNamesThanSixteenBitsCanNumberAreRefused) {
  ArchiveNames names;
  // The bound is inclusive, which makes 65537 names, one more than the numbers 0 to 0xFFFF can
  // tell apart. Dropping one leaves 65536, the most that can be laid out.
  for (std::uint32_t i = 0; i <= 0x10000; ++i) names.distinct.push_back("n" + std::to_string(i));
  EXPECT_THROW(layOutNames(names), std::length_error);
  names.distinct.pop_back();
  EXPECT_EQ(layOutNames(names).ends.size(), 0x10000u);
}

}  // namespace
}  // namespace kelv::parser::testing
