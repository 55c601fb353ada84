#include "common/pointer_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace kelv::common {
namespace {

// Random inserts and erasures over a pool small enough that runs of taken slots form and wrap
// around: after every step the set must agree with a standard set on every address.
TEST(PointerSetTest, AgreesWithStandardSetUnderInsertsAndErasures) {
  std::vector<int> objects(3000);
  PointerSet<int> set;
  std::set<const int*> expected;
  std::mt19937 random(7);
  for (int step = 0; step < 40000; ++step) {
    const int* key = &objects[random() % objects.size()];
    if (random() % 3 == 0) {
      EXPECT_EQ(set.erase(key), expected.erase(key)) << step;
    } else {
      EXPECT_EQ(set.insert(key), expected.insert(key).second) << step;
    }
    ASSERT_EQ(set.size(), expected.size()) << step;
    if (step % 4000 == 0) {
      for (const int& object : objects) ASSERT_EQ(set.contains(&object), expected.count(&object) != 0) << step;
    }
  }
  for (const int& object : objects) EXPECT_EQ(set.count(&object), expected.count(&object));
}

TEST(PointerSetTest, NullIsNeverAMemberAndClearEmpties) {
  int a = 0, b = 0;
  PointerSet<int> set;
  EXPECT_FALSE(set.contains(&a));
  EXPECT_EQ(set.erase(&a), 0u);
  EXPECT_FALSE(set.insert(nullptr));
  EXPECT_FALSE(set.contains(nullptr));
  EXPECT_TRUE(set.insert(&a));
  EXPECT_TRUE(set.insert(&b));
  EXPECT_FALSE(set.insert(&a));
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(&a));
  EXPECT_TRUE(set.insert(&b));
  EXPECT_EQ(set.size(), 1u);
}

// Emptied in place, a grown set must forget every key and behave as new when refilled (with
// erasures shifting runs over slots that held the old keys).
TEST(PointerSetTest, ClearKeepingSlotsForgetsEveryKeyAndRefills) {
  std::vector<int> objects(1000);
  PointerSet<int> set;
  for (const int& object : objects) set.insert(&object);
  set.clearKeepingSlots();
  EXPECT_TRUE(set.empty());
  for (const int& object : objects) ASSERT_FALSE(set.contains(&object));
  std::set<const int*> expected;
  for (std::size_t i = 0; i < objects.size(); i += 3) {
    EXPECT_TRUE(set.insert(&objects[i]));
    expected.insert(&objects[i]);
  }
  for (std::size_t i = 0; i < objects.size(); i += 9) {
    EXPECT_EQ(set.erase(&objects[i]), 1u);
    expected.erase(&objects[i]);
  }
  EXPECT_EQ(set.size(), expected.size());
  for (const int& object : objects) EXPECT_EQ(set.contains(&object), expected.count(&object) != 0);
}

}  // namespace
}  // namespace kelv::common
