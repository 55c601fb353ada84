#include "common/pointer_map.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kelv::common {
namespace {

// Keys far more than the first capacity, so that growing and probing past taken slots are
// exercised; every value must come back as first stored, and absent keys must stay absent.
TEST(PointerMapTest, AgreesWithStandardMapThroughGrowth) {
  std::vector<int> objects(5000);
  PointerMap<int, int> map;
  std::map<const int*, int> expected;
  for (std::size_t i = 0; i < objects.size(); i += 2) {
    map.emplace(&objects[i], static_cast<int>(i));
    expected.emplace(&objects[i], static_cast<int>(i));
  }
  // A second emplace keeps the first value.
  for (std::size_t i = 0; i < objects.size(); i += 4) map.emplace(&objects[i], -1);
  EXPECT_EQ(map.size(), expected.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const int* found = map.find(&objects[i]);
    if (i % 2 == 0) {
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, expected.at(&objects[i]));
    } else {
      EXPECT_EQ(found, nullptr) << i;
    }
  }
}

// A map emptied in place must forget every old key and value: a refill stores new values
// under the same keys (emplace would keep a stale one) and misses the keys left out.
TEST(PointerMapTest, ClearKeepingSlotsForgetsOldEntries) {
  std::vector<int> objects(1000);
  PointerMap<int, int> map;
  for (std::size_t i = 0; i < objects.size(); ++i) map.emplace(&objects[i], static_cast<int>(i));
  map.clearKeepingSlots();
  EXPECT_EQ(map.size(), 0u);
  for (const int& object : objects) ASSERT_EQ(map.find(&object), nullptr);
  for (std::size_t i = 0; i < objects.size(); i += 3) map.emplace(&objects[i], -static_cast<int>(i));
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const int* found = map.find(&objects[i]);
    if (i % 3 == 0) {
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(*found, -static_cast<int>(i));
    } else {
      EXPECT_EQ(found, nullptr) << i;
    }
  }
}

TEST(PointerMapTest, EmptyMapFindsNothing) {
  const PointerMap<int, long> map;
  int object = 0;
  EXPECT_EQ(map.find(&object), nullptr);
  EXPECT_EQ(map.size(), 0u);
}

}  // namespace
}  // namespace kelv::common
