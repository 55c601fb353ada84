#include "parser/identifier_atoms.h"

#include <gtest/gtest.h>

#include <string>

#include "common/arena.h"

namespace kelv::parser {
namespace {

// A cached atom is the very record the current table interns for the text, for short names
// and long ones, names that differ in one letter or in length, again on a second asking;
// and once another table is current, none of the first table's records comes back.
TEST(IdentifierAtoms, TheCurrentTablesRecordsOnly) {
  const char* const names[] = {"a", "b", "ab", "ba", "abc", "mSize", "measure", "abcdefgh", "abcdefgi", "abcdefghi", "x1"};
  for (int compilation = 0; compilation < 2; ++compilation) {
    common::ArenaScope arena(nullptr);
    const common::AtomTable& table = common::AtomTable::current();
    for (int asking = 0; asking < 2; ++asking) {
      for (const char* name : names) {
        IdentifierAtoms& atoms = IdentifierAtoms::forCurrentTable();
        const common::Atom atom = atoms.intern(name);
        EXPECT_EQ(atom.str(), name);
        EXPECT_EQ(atom.record(), common::Atom(std::string(name)).record()) << name;
        EXPECT_EQ(atom.record()->table, &table) << name << " in compilation " << compilation;
      }
    }
  }
  EXPECT_TRUE(IdentifierAtoms::forCurrentTable().intern("").empty());
}

// A text with a zero byte has the same word as the text before it: neither may answer for the other.
TEST(IdentifierAtoms, AZeroByteIsPartOfTheText) {
  common::ArenaScope arena(nullptr);
  IdentifierAtoms& atoms = IdentifierAtoms::forCurrentTable();
  const std::string withZero("a\0", 2);
  for (int asking = 0; asking < 2; ++asking) {
    EXPECT_EQ(atoms.intern("a").str(), "a");
    EXPECT_EQ(atoms.intern(withZero).str(), withZero);
  }
}

}  // namespace
}  // namespace kelv::parser
