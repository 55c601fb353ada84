/*
 * Feeds small sets of mappings to a source map and compares the whole JSON text, which checks
 * member order, sorting, delta encoding and escaping at once. Mappings go in through addMapping,
 * which validates them unless told otherwise, and come out through toString. Expected segments are
 * base64 VLQ: generated column, source index, original line, original column and, for named
 * mappings, a name index. Each test builds its own maps, since those numbers depend on everything
 * added before.
 */
#include "sourcemap/source_map.h"

#include <gtest/gtest.h>

namespace kelv::sourcemap {
namespace {

// Lines count from 1 and columns from 0. An empty name makes an unnamed mapping, which is written
// with four fields.
Mapping at(std::int32_t line, std::int32_t column, std::int32_t originalLine, std::int32_t originalColumn,
           std::string source = "file:///a.kelv", std::string name = "") {
  return Mapping(Position{line, column}, Position{originalLine, originalColumn}, std::move(source), std::move(name));
}

TEST(Base64Vlq, EncodesTheSignInTheLowestBit) {
  // The value is doubled, the sign goes into bit 0, and five bits at a time are written, lowest
  // first, with 32 added while more follow. 16 becomes 32: low bits 0 plus 32 is 'g', then 1 is
  // 'B'. INT32_MAX needs all 32 bits after doubling, hence seven digits. INT32_MIN keeps nothing
  // but its sign bit, which is "B".
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "A"},         {1, "C"}, {-1, "D"}, {15, "e"}, {16, "gB"}, {-16, "hB"}, {1000, "w+B"}, {INT32_MAX, "+/////D"},
      {INT32_MIN, "B"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(encodeBase64Vlq(value), text) << value;
}

TEST(Base64Vlq, DigitOutOfRangeThrows) {
  EXPECT_EQ(encodeBase64Digit(63), '/');
  try {
    encodeBase64Digit(64);
    // Reached only when the call above did not throw.
    FAIL();
  } catch (const SourceMapException& e) {
    EXPECT_STREQ(e.what(), "Must be between 0 and 63: 64");
  }
}

TEST(SourceMap, EmptyMapHasOnlyTheFourMembers) {
  SourceMap map("", "", false);
  EXPECT_EQ(map.toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");
}

TEST(SourceMap, FileAndSourceRootAreWrittenOnlyWhenGiven) {
  SourceMap map("out.js", "root/", false);
  EXPECT_EQ(map.toString(),
            R"({"version":3,"file":"out.js","sourceRoot":"root/","sources":[],"names":[],"mappings":""})");
}

TEST(SourceMap, OneMappingOnLineThree) {
  SourceMap map("", "", false);
  map.addMapping(at(3, 0, 1, 0));
  EXPECT_EQ(map.toString(), R"({"version":3,"sources":["file:///a.kelv"],"names":[],"mappings":";;AAAA"})");
}

TEST(SourceMap, SegmentsAreRelativeAcrossLinesAndNamesToTheLastNamed) {
  SourceMap map("", "", false);
  map.addMapping(at(1, 4, 2, 3, "file:///a.kelv", "x"));
  map.addMapping(at(1, 9, 2, 7));                         // no name: four fields
  map.addMapping(at(2, 1, 5, 0, "file:///b.kelv", "y"));  // new line: column restarts
  map.addMapping(at(2, 3, 5, 2, "file:///b.kelv", "x"));  // name delta from "y", not from 0
  map.addMapping(Mapping(Position{2, 8}));                // generated position alone: one field
  EXPECT_EQ(map.toString(), R"({"version":3,"sources":["file:///a.kelv","file:///b.kelv"],"names":["x","y"],)"
                            R"("mappings":"IACGA,KAAI;CCGPC,EAAED,K"})");
}

TEST(SourceMap, IdenticalMappingsMakeOneSegment) {
  SourceMap map("", "", false);
  map.addMapping(at(1, 2, 1, 0));
  map.addMapping(at(1, 2, 1, 0));
  EXPECT_EQ(map.toString(), R"({"version":3,"sources":["file:///a.kelv"],"names":[],"mappings":"EAAA"})");
}

TEST(SourceMap, MappingsAddedOutOfOrderComeOutSorted) {
  SourceMap inOrder("", "", false);
  SourceMap reversed("", "", false);
  // The two middle mappings share generated position 1:5, so the original position has to decide
  // between them. With a single source and a single name, both maps build the same lists whichever
  // mapping comes first.
  const Mapping mappings[] = {at(1, 0, 1, 0), at(1, 5, 1, 1, "file:///a.kelv", "n"), at(1, 5, 2, 0), at(2, 0, 3, 0)};
  for (const auto& m : mappings) inOrder.addMapping(m);
  for (int i = 3; i >= 0; --i) reversed.addMapping(mappings[i]);
  // Sources and names keep the order of first addition; the segments follow generated order.
  EXPECT_EQ(reversed.toString(), inOrder.toString());
}

// Sorting reads the source texts: "b" was met first and has the lower index, yet at a shared
// generated position the mapping into "a" comes first.
TEST(SourceMap, SortingOrdersSourcesByTextNotByIndex) {
  SourceMap map("", "", false);
  map.addMapping(at(1, 3, 1, 0, "file:///b.kelv"));
  map.addMapping(at(1, 0, 1, 0, "file:///b.kelv"));  // out of order: the mappings get sorted
  map.addMapping(at(1, 3, 1, 0, "file:///a.kelv"));
  // The second segment steps from source 0 to 1 ('C') for "a", and the third goes back by one
  // ('D') for "b" at an unchanged column.
  EXPECT_EQ(map.toString(), R"({"version":3,"sources":["file:///b.kelv","file:///a.kelv"],"names":[],)"
                            R"("mappings":"AAAA,GCAA,ADAA"})");
}

TEST(SourceMap, InvalidMappingsAreRejectedAndRecordNothing) {
  // Each entry breaks one rule. Position {0, -1} in the last one stands for having no original
  // position.
  const Mapping invalid[] = {
      at(0, 0, 1, 0),                                        // generated line 0
      at(1, -1, 1, 0),                                       // generated column negative
      at(1, 0, 0, 0),                                        // original line 0 with a source
      at(1, 0, 1, 0, ""),                                    // original position without source
      Mapping(Position{1, 0}, Position{0, -1}, "", "name"),  // name without original position
  };
  for (const auto& m : invalid) {
    SourceMap map("", "", false);
    EXPECT_THROW(map.addMapping(m), SourceMapException);
    // The source and name must not reach their lists before the mapping has passed, or they would
    // show up here.
    EXPECT_EQ(map.toString(), R"({"version":3,"sources":[],"names":[],"mappings":""})");
  }
  SourceMap map("", "", false);
  try {
    map.addMapping(at(0, 2, 0, 5, "s", "n"));
    FAIL();
  } catch (const SourceMapException& e) {
    EXPECT_STREQ(e.what(), "Invalid mapping: { generated: {0, 2}, source: s, original: {0, 5},name: n}");
  }
  SourceMap unchecked("", "", true);
  EXPECT_NO_THROW(unchecked.addMapping(at(0, 0, 0, 0)));
}

TEST(SourceMap, StringsAreEscapedOnlyWhereJsonRequires) {
  SourceMap map("", "", false);
  // Only the quotes and the backslash need escaping; the slashes and the é pass through as they
  // are.
  map.addMapping(at(1, 0, 1, 0, "file:///dir/\"q\"\\é.kelv"));
  EXPECT_EQ(map.toString(),
            "{\"version\":3,\"sources\":[\"file:///dir/\\\"q\\\"\\\\é.kelv\"],\"names\":[],\"mappings\":\"AAAA\"}");
}

TEST(SourceMap, MovingTransfersEverything) {
  SourceMap map("", "", false);
  map.addMapping(at(1, 0, 1, 0));
  SourceMap moved(std::move(map));
  EXPECT_EQ(moved.toString(), R"({"version":3,"sources":["file:///a.kelv"],"names":[],"mappings":"AAAA"})");
  // The emptied map must still be usable and print like a new one.
  EXPECT_EQ(map.toString(),
            R"({"version":3,"sources":[],"names":[],"mappings":""})");  // NOLINT(bugprone-use-after-move)
}

TEST(StringIndexSet, UnknownStringThrows) {
  StringIndexSet set;
  set.add("a");
  // Adding a string again leaves the set at one entry.
  set.add("a");
  EXPECT_EQ(set.toArray().size(), 1u);
  try {
    set.indexOf("b");
    FAIL();
  } catch (const SourceMapException& e) {
    EXPECT_STREQ(e.what(), "\"b is not in the set.");
  }
}

}  // namespace
}  // namespace kelv::sourcemap
