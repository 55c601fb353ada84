#include "common/source_location.h"

#include <gtest/gtest.h>

namespace kelv::common {
namespace {

TEST(SourceLocation, EqualityIsByPathIdentity) {
  auto path = std::make_shared<std::string>("/a.kelv");
  auto samePathText = std::make_shared<std::string>("/a.kelv");
  SourceLocation a{1, 2, 1, 5, path, false};
  SourceLocation b{1, 2, 1, 5, path, true};
  SourceLocation c{1, 2, 1, 5, samePathText, false};
  EXPECT_EQ(a, b);
  EXPECT_EQ(SourceLocation::hash(a), SourceLocation::hash(b));
  EXPECT_NE(a, c);
  EXPECT_NE(SourceLocation::hash(a), SourceLocation::hash(c));
}

TEST(SourceLocation, OrderingAndUnknowns) {
  SourceLocation early{1, 4, 1, 5, nullptr, false};
  SourceLocation late{2, 0, 2, 1, nullptr, false};
  SourceLocation sameStart{1, 4, 3, 0, nullptr, false};
  EXPECT_TRUE(SourceLocation::startsBefore(early, late));
  EXPECT_FALSE(SourceLocation::startsBefore(early, sameStart));
  EXPECT_TRUE(SourceLocation::isPositionNotAfter(early, sameStart));
  EXPECT_TRUE(SourceLocation::startsBefore(late, SourceLocation::emptyLocation()));
  const auto& empty = SourceLocation::emptyLocation();
  EXPECT_TRUE(SourceLocation::hasUnknownColumn(empty));
  EXPECT_TRUE(empty.library);
  EXPECT_EQ(empty.file, nullptr);
}

// Lines and columns are kept in 32 bits but must read back as the 64-bit numbers they were
// given: unknown stays all bits set (printed as such), a default one is unknown.
TEST(SourceLocation, CoordinatesReadBackAsGiven) {
  constexpr std::uint64_t kLargestKept = 0xFFFFFFFEu;
  const struct {
    std::uint64_t given;
    std::uint64_t read;
  } cases[] = {
      {0, 0},
      {1, 1},
      {123456789, 123456789},
      {kLargestKept, kLargestKept},
      {SourceLocation::kUnknown, SourceLocation::kUnknown},
      {0xFFFFFFFFu, kLargestKept},             // known: never read back as unknown
      {std::uint64_t{1} << 40, kLargestKept},  // beyond 32 bits: the largest known
  };
  for (const auto& c : cases) {
    SourceLocation location;
    location.startLine = c.given;
    location.endColumn = c.given;
    EXPECT_EQ(std::uint64_t{location.startLine}, c.read) << c.given;
    EXPECT_EQ(std::to_string(location.endColumn), std::to_string(c.read)) << c.given;
  }
  const SourceLocation unset;
  EXPECT_EQ(std::uint64_t{unset.startLine}, SourceLocation::kUnknown);
  EXPECT_EQ(std::uint64_t{unset.endColumn}, SourceLocation::kUnknown);
  EXPECT_TRUE(SourceLocation::hasUnknownColumn(unset));
  EXPECT_TRUE(unset == SourceLocation::emptyLocation());
}

}  // namespace
}  // namespace kelv::common
