#include "backend/js/name_set.h"

#include <gtest/gtest.h>

#include <string>

namespace kelv::backend::js {
namespace {

// Enough names to grow the table several times: every one must still be found afterwards,
// and none that was never inserted.
TEST(NameSet, KeepsEveryNameAcrossGrowth) {
  NameSet names;
  for (int i = 0; i < 5000; ++i) EXPECT_TRUE(names.insert("n" + std::to_string(i)));
  EXPECT_EQ(names.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    EXPECT_TRUE(names.contains("n" + std::to_string(i))) << i;
    EXPECT_FALSE(names.contains("m" + std::to_string(i))) << i;
  }
}

// Room made while names are already in: they are placed again, and inserting past the
// room made still grows the table.
TEST(NameSet, ReserveKeepsNamesAndLaterGrowth) {
  NameSet names;
  for (int i = 0; i < 100; ++i) names.insert("n" + std::to_string(i));
  names.reserve(1000);
  names.reserve(10);  // less room than there is changes nothing
  for (int i = 100; i < 3000; ++i) EXPECT_TRUE(names.insert("n" + std::to_string(i)));
  EXPECT_EQ(names.size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_TRUE(names.contains("n" + std::to_string(i))) << i;
    EXPECT_FALSE(names.contains("m" + std::to_string(i))) << i;
  }
  NameSet empty;
  empty.reserve(0);
  EXPECT_FALSE(empty.contains("name"));
  EXPECT_TRUE(empty.insert("name"));
}

TEST(NameSet, InsertsEachTextOnce) {
  NameSet names;
  const struct {
    const char* text;
    bool fresh;
  } cases[] = {{"a", true}, {"a", false}, {"", true}, {"", false}, {"$a", true}, {"a$", true}, {"a", false}};
  for (const auto& c : cases) EXPECT_EQ(names.insert(c.text), c.fresh) << '"' << c.text << '"';
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.count("a"), 1u);
  EXPECT_EQ(names.count("b"), 0u);
}

// Every name of one to three letters is distinct from every other, and from the longer or
// non-letter names beside it: a collision would let a fresh name take a name in use.
TEST(NameSet, ShortLetterNamesAreAllDistinct) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  NameSet names;
  std::size_t inserted = 0;
  for (char a : letters) {
    EXPECT_TRUE(names.insert(std::string(1, a))) << a;
    ++inserted;
    for (char b : letters) {
      EXPECT_TRUE(names.insert(std::string{a, b})) << a << b;
      ++inserted;
    }
  }
  EXPECT_EQ(names.size(), inserted);
  EXPECT_FALSE(names.contains("aaa"));
  EXPECT_FALSE(names.contains("ZZZ"));
  for (char a : letters) {
    for (char b : letters) {
      for (char c : letters) ASSERT_TRUE(names.insert(std::string{a, b, c})) << a << b << c;
    }
  }
  EXPECT_EQ(names.size(), inserted + letters.size() * letters.size() * letters.size());
  const struct {
    const char* text;
    bool fresh;
  } cases[] = {{"Za", false}, {"zZz", false},     {"abcd", true},  {"a1", true}, {"_a", true},
               {"$", true},   {"\xC3\xA9", true}, {"abcd", false}, {"a1", false}};
  for (const auto& c : cases) EXPECT_EQ(names.insert(c.text), c.fresh) << '"' << c.text << '"';
  EXPECT_FALSE(names.contains("abcde"));
  EXPECT_FALSE(names.contains("a2"));
}

TEST(NameSet, EmptySetFindsNothing) {
  NameSet names;
  EXPECT_FALSE(names.contains(""));
  EXPECT_FALSE(names.contains("a"));
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace kelv::backend::js
