#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "common/arena.h"
#include "common/atom.h"

namespace kelv::common {
namespace {

TEST(Atom, EqualTextsShareOneRecordPerTable) {
  ArenaScope scope(nullptr);
  const Atom a("count");
  const Atom b(std::string("count"));
  const Atom c("label");
  EXPECT_EQ(a.record(), b.record());
  EXPECT_NE(a.record(), c.record());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(AtomTable::current().find("count"), a.record());
  EXPECT_EQ(AtomTable::current().find("missing"), nullptr);
  EXPECT_EQ(a.record()->id, 1u);
  EXPECT_EQ(c.record()->id, 2u);
}

TEST(Atom, AtomsOfDifferentTablesCompareByText) {
  Atom first;
  Atom other;
  {
    ArenaScope scope(nullptr);
    first = Atom("shared");
    ArenaScope inner(nullptr);
    other = Atom("shared");
    EXPECT_NE(first.record(), other.record());
    EXPECT_TRUE(first == other);
    EXPECT_FALSE(first == Atom("different"));
  }
}

TEST(Atom, ReadsAsTheStringItStandsFor) {
  ArenaScope scope(nullptr);
  Atom name("Widget");
  const std::string& text = name;
  EXPECT_EQ(text, "Widget");
  EXPECT_TRUE(name == "Widget");
  EXPECT_TRUE("Widget" == name);
  EXPECT_TRUE(name == std::string("Widget"));
  EXPECT_TRUE(name != "Gadget");
  EXPECT_EQ(name + ".count", "Widget.count");
  EXPECT_EQ("App." + name, "App.Widget");
  EXPECT_EQ(std::string("App.") + name, "App.Widget");
  EXPECT_EQ(name.size(), 6u);
  EXPECT_EQ(name.substr(1, 2), "id");
  std::ostringstream out;
  out << name;
  EXPECT_EQ(out.str(), "Widget");
  // The shapes string code uses: a fallback in a conditional, a map key, an assignment.
  const bool has = false;
  const std::string chosen = has ? name : "";
  EXPECT_EQ(chosen, "");
  std::map<std::string, int> counts;
  counts[name] = 1;
  EXPECT_EQ(counts.count("Widget"), 1u);
  name = std::string("Gadget");
  EXPECT_EQ(name, "Gadget");
}

// Lookups take the qualified path only for a dotted name: a dot anywhere counts, and the
// record made by the first interning answers for every later one.
TEST(Atom, KnowsWhetherItsTextIsDotted) {
  ArenaScope scope(nullptr);
  const std::pair<const char*, bool> cases[] = {
      {"plain", false}, {"a.b", true}, {"outer.inner.leaf", true}, {".lead", true}, {"trail.", true}, {"", false},
  };
  for (const auto& [text, dotted] : cases) {
    EXPECT_EQ(Atom(text).dotted(), dotted) << text;
    EXPECT_EQ(Atom(std::string(text)).dotted(), dotted) << text;
  }
}

TEST(Atom, EmptyAtomsAreOneRecord) {
  ArenaScope scope(nullptr);
  EXPECT_TRUE(Atom().empty());
  EXPECT_EQ(Atom("").record(), Atom().record());
  EXPECT_EQ(AtomTable::current().intern("").record(), Atom().record());
}

TEST(AtomTable, GrowingKeepsEveryTextAndItsOrder) {
  ArenaScope scope(nullptr);
  AtomTable& table = AtomTable::current();
  for (int i = 0; i < 5000; ++i) table.intern("name" + std::to_string(i));
  EXPECT_EQ(table.size(), 5000u);
  for (int i = 0; i < 5000; i += 499) {
    const AtomRecord* record = table.find("name" + std::to_string(i));
    ASSERT_NE(record, nullptr) << i;
    EXPECT_EQ(record->id, static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(table.intern("name" + std::to_string(i)).record(), record);
  }
}

// Atoms point at their records: records made before tens of thousands more (past the largest
// block) stay at their address, texts too long to be kept in place included.
TEST(AtomTable, RecordsStayWhereTheyWereMade) {
  ArenaScope scope(nullptr);
  AtomTable& table = AtomTable::current();
  const std::string longText(40, 'x');
  const AtomRecord* first = table.intern("first").record();
  const AtomRecord* longOne = table.intern(longText).record();
  for (int i = 0; i < 20000; ++i) table.intern("n" + std::to_string(i));
  EXPECT_EQ(table.find("first"), first);
  EXPECT_EQ(table.find(longText), longOne);
  EXPECT_EQ(first->text, "first");
  EXPECT_EQ(longOne->text, longText);
  const AtomRecord* last = table.find("n19999");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->id, 20002u);
}

// The texts a table keeps at hand are its own records: asked again in a later table (a later
// compilation), the answer belongs to that table, never to one that may be gone.
TEST(AtomTable, KeptTextsBelongToTheTableAsked) {
  {
    ArenaScope scope(nullptr);
    AtomTable& table = AtomTable::current();
    const Atom fake = table.fakeTypeName();
    EXPECT_EQ(fake, "<FAKE>");
    EXPECT_EQ(table.fakeTypeName().record(), fake.record());
    EXPECT_EQ(table.intern("<FAKE>").record(), fake.record());
    EXPECT_EQ(table.smallNumber(16), "16");
    EXPECT_EQ(table.intern("16").record(), table.smallNumber(16).record());
  }
  ArenaScope scope(nullptr);
  AtomTable& later = AtomTable::current();
  const std::pair<Atom, std::string> kept[] = {{later.fakeTypeName(), "<FAKE>"}, {later.smallNumber(0), "0"}};
  for (const auto& [atom, text] : kept) {
    EXPECT_EQ(atom.record()->table, &later) << text;
    EXPECT_EQ(atom.str(), text);
  }
  EXPECT_EQ(later.find("<FAKE>"), later.fakeTypeName().record());
}

// Hash values order some of the compiler's tables, so they must stay the byte-at-a-time
// FNV-1a ones for every length, whatever the loop does with whole rounds and the tail.
TEST(AtomTable, HashIsFnvOfEveryByteAtAnyLength) {
  const std::string text = "abcdefghijklmnopqrstu.vwxyz0123456789";
  for (std::size_t size = 0; size <= text.size(); ++size) {
    std::uint64_t h = 1469598103934665603ULL;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
    EXPECT_EQ(AtomTable::hashText(std::string_view(text.data(), size)), h ^ (h >> 29)) << size;
  }
}

}  // namespace
}  // namespace kelv::common
