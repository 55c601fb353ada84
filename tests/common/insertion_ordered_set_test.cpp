#include "common/insertion_ordered_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kelv::common {
namespace {

// Random inserts, batch inserts (with repeats, within the batch and of elements present) and
// erasures over pools on both sides of the size where the set starts to keep an index:
// membership must agree with a plain vector kept in insertion order, and the iteration order
// must be that vector's.
TEST(InsertionOrderedSetTest, AgreesWithAnOrderedVectorUnderInsertsAndErasures) {
  for (const int pool : {6, 12, 400}) {
    InsertionOrderedSet<int> set;
    std::vector<int> expected;
    std::mt19937 random(11);
    for (int step = 0; step < 6000; ++step) {
      const int value = static_cast<int>(random() % pool);
      const auto found = std::find(expected.begin(), expected.end(), value);
      const auto operation = random() % 8;
      if (operation == 0) {
        std::vector<int> batch(random() % 24);
        for (int& element : batch) element = static_cast<int>(random() % pool);
        set.insertAll(batch);
        for (const int element : batch) {
          if (std::find(expected.begin(), expected.end(), element) == expected.end()) expected.push_back(element);
        }
      } else if (operation % 4 == 1) {
        EXPECT_EQ(set.erase(value), found != expected.end()) << pool << " " << step;
        if (found != expected.end()) expected.erase(found);
      } else {
        EXPECT_EQ(set.insert(value), found == expected.end()) << pool << " " << step;
        if (found == expected.end()) expected.push_back(value);
      }
      ASSERT_EQ(set.items(), expected) << pool << " " << step;
    }
    for (int value = 0; value < pool; ++value) {
      EXPECT_EQ(set.count(value), static_cast<std::size_t>(std::count(expected.begin(), expected.end(), value)));
    }
  }
}

// Equal values of a class with real equality are one element, however many are added.
TEST(InsertionOrderedSetTest, EqualTextsAreOneElementAndClearEmpties) {
  InsertionOrderedSet<std::string> set;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) set.insert("name" + std::to_string(i));
  }
  ASSERT_EQ(set.size(), 20u);
  EXPECT_EQ(set.front(), "name0");
  EXPECT_TRUE(set.contains("name19"));
  EXPECT_FALSE(set.contains("name20"));
  set.clear();
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains("name0"));
  EXPECT_TRUE(set.insert("name0"));
}

}  // namespace
}  // namespace kelv::common
