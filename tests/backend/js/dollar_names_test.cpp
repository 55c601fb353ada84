#include "backend/js/dollar_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelv::backend::js {
namespace {

using Side = DollarNames::Side;

// The search from zero signs, the names the remembered counts must reproduce.
std::string searchFromZero(const std::string& base, const NameSet& taken, Side side) {
  std::string name = base;
  while (taken.contains(name)) name = side == Side::Suffix ? name + "$" : "$" + name;
  return name;
}

// Requests of a few bases on both sides, with names taken in between by others (a declaration
// written with signs, a base that is another's signed form): each answer is the search's.
TEST(DollarNames, GivesTheNamesOfTheSearchFromZero) {
  struct Step {
    const char* base;  // asked, or taken by another when `other` is set
    Side side;
    bool other;
  };
  const std::vector<Step> steps =
      {
          {"Calc.scale", Side::Suffix, false},
          {"Calc.scale", Side::Suffix, false},
          {"Calc.scale$$$", Side::Suffix, true},
          {"Calc.scale", Side::Suffix, false},
          {"Calc.scale", Side::Suffix, false},   // skips the three signs taken by another
          {"Calc.scale$", Side::Suffix, false},  // a base that is a signed form already given
          {"main", Side::Prefix, false},
          {"$$main", Side::Prefix, true},
          {"main", Side::Prefix, false},
          {"main", Side::Prefix, false},
          {"$main", Side::Prefix, false},
          {"x", Side::Suffix, false},
          {"x", Side::Prefix, false},
          {"x$", Side::Suffix, true},
          {"x", Side::Suffix, false},
      };
  NameSet taken;
  DollarNames names;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.other) {
      taken.insert(step.base);
      continue;
    }
    const std::string expected = searchFromZero(step.base, taken, step.side);
    EXPECT_EQ(names.firstFree(step.base, taken, step.side), expected) << "step " << i;
    taken.insert(expected);
  }
}

// n declarations of one base: the probes grow with n, not with n squared.
TEST(DollarNames, ProbesGrowLinearlyWithSameNamedDeclarations) {
  auto probesFor = [](std::size_t count, Side side) {
    NameSet taken;
    DollarNames names;
    std::string last;
    for (std::size_t i = 0; i < count; ++i) {
      last = names.firstFree("Calc.scale", taken, side);
      taken.insert(last);
    }
    EXPECT_EQ(last.size(), std::string("Calc.scale").size() + count - 1);
    return names.probes();
  };
  for (const Side side : {Side::Suffix, Side::Prefix}) {
    const std::size_t small = probesFor(1000, side);
    const std::size_t large = probesFor(4000, side);
    EXPECT_LE(small, 2 * 1000u);
    EXPECT_LE(large, 4 * small + 4);  // 2n - 1 probes: the first request of a base probes once
  }
}

}  // namespace
}  // namespace kelv::backend::js
