#include "common/source_location.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// A location's path reads as the shared pointer it was given and keeps the text alive exactly as
// long as some location holds it.
TEST(SourceLocation, PathReadsAsTheSharedPointerGiven) {
  auto path = std::make_shared<std::string>("/p/a.kelv");
  const std::weak_ptr<std::string> watched = path;
  SourceLocation none;
  EXPECT_FALSE(none.file);
  EXPECT_EQ(none.file, nullptr);
  EXPECT_EQ(none.file.get(), nullptr);
  EXPECT_EQ(static_cast<const std::shared_ptr<std::string>&>(none.file), nullptr);

  auto first = std::make_unique<SourceLocation>();
  first->file = path;
  ASSERT_TRUE(first->file);
  EXPECT_EQ(first->file.get(), path.get());
  EXPECT_EQ(*first->file, "/p/a.kelv");
  EXPECT_EQ(first->file->size(), 9u);
  {
    const std::shared_ptr<std::string> back = first->file;
    EXPECT_EQ(back, path);
  }

  SourceLocation copied = *first;
  SourceLocation assigned;
  assigned = copied;
  SourceLocation moved = std::move(assigned);
  EXPECT_EQ(assigned.file, nullptr);  // NOLINT: a moved-from path holds nothing
  EXPECT_EQ(copied, *first);
  EXPECT_EQ(moved.file.get(), path.get());

  path.reset();
  first.reset();
  copied.file = nullptr;
  EXPECT_FALSE(watched.expired()) << "the moved copy still holds the path";
  moved.file = std::shared_ptr<std::string>();
  EXPECT_EQ(moved.file, nullptr);
  EXPECT_TRUE(watched.expired()) << "the last holder let go";
}

// Paths go by number: many live at once (past one chunk of numbers) each read their own text,
// and numbers let go are given out again without touching the paths still held.
TEST(SourceLocation, ManyPathsReadTheirOwnTextAsNumbersAreReused) {
  std::vector<std::shared_ptr<std::string>> texts;
  std::vector<SourcePath> live;
  for (int i = 0; i < 700; ++i) {
    texts.push_back(std::make_shared<std::string>("/p/" + std::to_string(i) + ".kelv"));
    live.emplace_back(texts.back());
  }
  for (int round = 0; round < 3; ++round) {
    // Every other path let go, then as many new ones made.
    for (std::size_t i = 0; i < live.size(); i += 2) live[i] = nullptr;
    for (std::size_t i = 0; i < live.size(); i += 2) {
      texts[i] = std::make_shared<std::string>("/q/" + std::to_string(round) + "/" + std::to_string(i));
      live[i] = texts[i];
    }
    for (std::size_t i = 0; i < live.size(); ++i) {
      ASSERT_EQ(live[i].get(), texts[i].get()) << i;
      SourcePath copy = live[i];
      EXPECT_EQ(copy, live[i]);
      EXPECT_EQ(*copy, *texts[i]);
    }
  }
}

}  // namespace
}  // namespace kelv::common
