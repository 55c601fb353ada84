/*
 * Pins the exact text of unifiedDiff, hunk headers included, over lists of numbered lines and with
 * the default context of three lines.
 */
#include "tests/filetest/unified_diff.h"

#include <gtest/gtest.h>

namespace kelv::filetest {
namespace {

using Lines = std::vector<std::string>;

Lines numbered(int count) {
  Lines lines;
  for (int i = 1; i <= count; ++i) lines.push_back("l" + std::to_string(i));
  return lines;
}

TEST(UnifiedDiff, EqualListsGiveNothing) { EXPECT_EQ(unifiedDiff(numbered(5), numbered(5), "a", "b"), ""); }

TEST(UnifiedDiff, OneChangedLineWithItsContext) {
  Lines actual = numbered(10);
  actual[5] = "changed";
  EXPECT_EQ(unifiedDiff(numbered(10), actual, "expected", "kelvar"),
            "--- expected\n+++ kelvar\n"
            "@@ -3,7 +3,7 @@\n l3\n l4\n l5\n-l6\n+changed\n l7\n l8\n l9\n");
}

TEST(UnifiedDiff, DistantChangesMakeTwoHunksAndNearOnesOne) {
  Lines actual = numbered(20);
  actual.erase(actual.begin() + 1);      // l2 gone
  // Seventeen unchanged lines, l3 to l19, part the two changes. That is more than twice the
  // context of 3, so each change gets its own hunk.
  actual.insert(actual.end() - 1, "x");  // before l20
  EXPECT_EQ(unifiedDiff(numbered(20), actual, "a", "b"),
            "--- a\n+++ b\n"
            "@@ -1,5 +1,4 @@\n l1\n-l2\n l3\n l4\n l5\n"
            "@@ -17,4 +16,5 @@\n l17\n l18\n l19\n+x\n l20\n");
  Lines near = numbered(12);
  near[1] = "x";
  near[8] = "y";  // six unchanged lines between: still one hunk
  const std::string diff = unifiedDiff(numbered(12), near, "a", "b");
  // A header holds two markers, so the second one found being also the last proves a single hunk.
  EXPECT_EQ(diff.find("@@", diff.find("@@") + 2), diff.rfind("@@")) << diff;
  EXPECT_NE(diff.find("@@ -1,12 +1,12 @@\n"), std::string::npos) << diff;
}

TEST(UnifiedDiff, FromAndToNothing) {
  EXPECT_EQ(unifiedDiff({}, {"a", "b"}, "a", "b"), "--- a\n+++ b\n@@ -0,0 +1,2 @@\n+a\n+b\n");
  // An empty side prints the line count before it, 0, and a length of one is left out: "-1", not
  // "-1,1".
  EXPECT_EQ(unifiedDiff({"a"}, {}, "a", "b"), "--- a\n+++ b\n@@ -1 +0,0 @@\n-a\n");
}

TEST(UnifiedDiff, LongListsWithOneChangeStayExact) {
  // Beyond the table's size the common head and tail still match line by line.
  Lines expected = numbered(5000), actual = numbered(5000);
  // A head of 2500 and a tail of 2499 lines leave one line a side, so the table has 2 * 2 cells;
  // untrimmed, 5001 * 5001 would exceed the limit of 4194304.
  actual[2500] = "x";
  EXPECT_EQ(unifiedDiff(expected, actual, "a", "b"),
            "--- a\n+++ b\n@@ -2498,7 +2498,7 @@\n l2498\n l2499\n l2500\n-l2501\n+x\n l2502\n l2503\n l2504\n");
}

}  // namespace
}  // namespace kelv::filetest
