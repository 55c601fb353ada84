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

TEST(NameSet, EmptySetFindsNothing) {
  NameSet names;
  EXPECT_FALSE(names.contains(""));
  EXPECT_FALSE(names.contains("a"));
  EXPECT_TRUE(names.empty());
}

}  // namespace
}  // namespace kelv::backend::js
