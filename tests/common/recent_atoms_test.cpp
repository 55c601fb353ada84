#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/arena.h"
#include "common/recent_atoms.h"

namespace kelv::common {
namespace {

// The remembered atom must never outlive the text it was made from: a name changed in place,
// or read while another compilation's table is current, is interned afresh.
TEST(RecentAtoms, AnswersTheInternedAtomOfTheTextAsItIsNow) {
  ArenaScope scope(nullptr);
  RecentAtoms recent;
  std::string name = "Shop.Store.mKey";
  const std::string_view last = std::string_view(name).substr(11);
  const Atom first = recent.intern(last);
  EXPECT_EQ(first.record(), Atom("mKey").record());
  EXPECT_EQ(recent.intern(last).record(), first.record());

  name.replace(11, 4, "mVal");  // same address and length, other text
  const Atom changed = recent.intern(std::string_view(name).substr(11));
  EXPECT_EQ(changed.str(), "mVal");
  EXPECT_EQ(changed.record(), Atom("mVal").record());

  EXPECT_EQ(recent.intern(std::string_view(name).substr(11, 2)).str(), "mV");  // same address, shorter
  EXPECT_TRUE(recent.intern(std::string_view()).empty());
}

TEST(RecentAtoms, InternsInTheCurrentTable) {
  ArenaScope outer(nullptr);
  RecentAtoms recent;
  const std::string name = "count";
  const Atom before = recent.intern(name);
  {
    ArenaScope inner(nullptr);
    const Atom inside = recent.intern(name);
    EXPECT_NE(inside.record(), before.record());
    EXPECT_EQ(inside.record()->table, &AtomTable::current());
    EXPECT_EQ(inside.str(), "count");
  }
}

// A compilation's table can take the address of an earlier one that is gone; the earlier
// table's records must not be read then.
TEST(RecentAtoms, ATableAtAFreedTablesAddressIsAnotherTable) {
  RecentAtoms recent;
  const std::string name = "count";
  std::uint64_t firstSerial = 0;
  {
    ArenaScope first(nullptr);
    recent.intern(name);
    firstSerial = AtomTable::current().serial();
  }
  ArenaScope second(nullptr);
  EXPECT_NE(AtomTable::current().serial(), firstSerial);
  const Atom atom = recent.intern(name);
  EXPECT_EQ(atom.record()->table, &AtomTable::current());
  EXPECT_EQ(atom.str(), "count");
}

}  // namespace
}  // namespace kelv::common
