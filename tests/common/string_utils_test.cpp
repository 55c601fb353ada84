/*
 * Pins down exact results of small text helpers (splitting, joining, ASCII case, hex digits, name
 * predicates), then the numbered internal error texts and a guard that runs a callback when its
 * scope ends. The text tests pair inputs with results; the guard test counts runs across moves and
 * early firing.
 */
#include "common/string_utils.h"

#include <gtest/gtest.h>

#include "common/internal_error.h"
#include "common/scope_guard.h"

namespace kelv::common {
namespace {

TEST(StringUtils, SplitDropsEmptyPieces) {
  EXPECT_EQ(split(",a,,b,", ','), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(split("", ',').empty());
  EXPECT_EQ(split("abc", ','), (std::vector<std::string>{"abc"}));
}

TEST(StringUtils, JoinRepeatAndPrefix) {
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(repeatString("ab", 3), "ababab");
  EXPECT_EQ(repeatString("ab", 0), "");
  EXPECT_EQ(stripPrefix("System.Array", "System."), "Array");
  EXPECT_EQ(stripPrefix("System.Array", "Externals."), "System.Array");
  EXPECT_EQ(stripPrefix("Sys", "System."), "Sys");
  EXPECT_EQ(stripPrefix("abc", ""), "abc");
}

TEST(StringUtils, AsciiCaseLeavesOtherBytesAlone) {
  // The last two bytes are one UTF-8 letter outside ASCII and must come back untouched.
  EXPECT_EQ(toLower("AbC.KELV\xC3\x84"), "abc.kelv\xC3\x84");
  EXPECT_EQ(asciiToLower('Q'), 'q');
  EXPECT_EQ(asciiToLower('_'), '_');
  EXPECT_TRUE(isAsciiAlphanumeric('z'));
  EXPECT_TRUE(isAsciiAlphanumeric('7'));
  EXPECT_FALSE(isAsciiAlphanumeric('_'));
  // As a signed char, 0xC3 is negative (-61), so this covers input below zero as well.
  EXPECT_FALSE(isAsciiAlphanumeric(static_cast<signed char>(0xC3)));
}

TEST(StringUtils, HexString) {
  EXPECT_EQ(toHexString(0, 4), "0000");
  // The second argument is a minimum width: 255 is padded to four digits, while the 16-digit value
  // below is not cut to two.
  EXPECT_EQ(toHexString(255, 4), "00FF");
  EXPECT_EQ(toHexString(255, 0), "FF");
  EXPECT_EQ(toHexString(0xABC, 0), "ABC");
  EXPECT_EQ(toHexString(0xFFFFFFFFFFFFFFFFULL, 2), "FFFFFFFFFFFFFFFF");
}

TEST(StringUtils, TypeNamePredicates) {
  EXPECT_TRUE(isBuiltInTypeName("auto"));
  EXPECT_TRUE(isBuiltInTypeName("signed byte"));
  EXPECT_TRUE(isBuiltInTypeName("external"));
  EXPECT_FALSE(isBuiltInTypeName("Auto"));
  EXPECT_TRUE(isPrimitiveTypeName("unsigned long"));
  EXPECT_FALSE(isPrimitiveTypeName("external"));
  EXPECT_TRUE(isSyntheticName(""));
  EXPECT_TRUE(isSyntheticName("<this>"));
  EXPECT_FALSE(isSyntheticName("this"));
}

// Each state has its own code and text: the flow checks' two states once shared the sort's 8.
TEST(InternalError, EachStateItsOwnText) {
  const auto what = [](const diag::InternalError& state) -> std::string {
    try {
      throwInternalError(state);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    // Reached only when nothing was thrown; the empty text then fails the comparison.
    return "";
  };
  EXPECT_EQ(what(diag::CyclicTopologicalSort),
            "Internal Error 8: Cannot perform topological sort on graph with cycles.");
  EXPECT_EQ(what(diag::UnknownJumpLabel),
            "Internal Error 10: A jump names a label the control-flow graph has not entered.");
  EXPECT_EQ(what(diag::UnnumberedVariable),
            "Internal Error 11: A flow action names a variable the initialization check has not numbered.");
  // Adding a state changes this count, so it must be updated together with the table.
  EXPECT_EQ(internalErrorMessages().size(), 11u);
}

TEST(ScopeGuard, RunsOnceFromWhereverItEnds) {
  int runs = 0;
  {
    ScopeGuard outer;
    {
      ScopeGuard inner([&] { ++runs; });
      // The callback now belongs to outer, so the end of inner runs nothing and runs stays 0 until
      // outer ends.
      outer = std::move(inner);
    }
    EXPECT_EQ(runs, 0);
  }
  EXPECT_EQ(runs, 1);
  {
    ScopeGuard guard([&] { ++runs; });
    // Firing runs the callback at once and disarms the guard, so the end of the scope leaves runs
    // at 2.
    guard.fire();
    EXPECT_EQ(runs, 2);
  }
  EXPECT_EQ(runs, 2);
  {
    ScopeGuard source([&] { ++runs; });
    // Both guards end here but only moved holds the callback, which takes runs from 2 to 3, not 4.
    ScopeGuard moved(std::move(source));
  }
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace kelv::common
