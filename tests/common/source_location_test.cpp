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

}  // namespace
}  // namespace kelv::common
