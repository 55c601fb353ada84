#include "backend/js/js_name_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/parser/ast/tree_builders.h"

namespace kelv::backend::js {
namespace {

// Fresh names skip identifiers of the programs, whatever their length, including kept texts
// longer than the fresh names given when they were reserved.
TEST(JsNameGenerator, FreshNamesSkipKeptNamesOfEveryLength) {
  NameSet used;
  NameSet global;
  JsNameGenerator names(nullptr, nullptr, nullptr, used, global);
  const std::set<std::string> kept{"a", "c", "ab", "Zz", "abc", "aaaa", "aaac", "aaaaa"};
  for (const auto& text : kept) names.reserveKeptName(common::Atom(text));
  names.reserveKeptName(common::Atom("c"));  // a repeated identifier changes nothing

  std::set<std::string> given;
  std::string last;
  // Past every three-letter name (52 + 52^2 + 52^3 of them) into the four-letter ones.
  while (last.size() < 4 || last < "aaad") {
    last = names.freshName();
    EXPECT_EQ(kept.count(last), 0u) << last;
    EXPECT_TRUE(given.insert(last).second) << last;
    EXPECT_TRUE(used.contains(last) && global.contains(last)) << last;
  }
  EXPECT_EQ(given.count("b"), 1u);
  EXPECT_EQ(given.count("aaab"), 1u);
  EXPECT_EQ(given.count("in"), 0u);  // reserved words are never given
}

// Identifiers may carry atoms of more than one table (the programs' own and others): a kept
// text is skipped whichever table it came from, and whichever was met first.
TEST(JsNameGenerator, FreshNamesSkipKeptNamesOfEveryTable) {
  common::AtomTable other;
  for (const bool otherFirst : {false, true}) {
    NameSet used;
    NameSet global;
    JsNameGenerator names(nullptr, nullptr, nullptr, used, global);
    if (otherFirst) names.reserveKeptName(other.intern("b"));
    names.reserveKeptName(common::Atom("a"));
    names.reserveKeptName(common::Atom());  // the empty text
    names.reserveKeptName(other.intern("c"));
    names.reserveKeptName(other.intern("c"));
    if (!otherFirst) names.reserveKeptName(other.intern("b"));
    names.reserveKeptName(common::Atom("e"));
    EXPECT_EQ(names.freshName(), "d") << otherFirst;
    EXPECT_EQ(names.freshName(), "f") << otherFirst;
  }
}

// Names reserved on demand are collected once, before the first fresh name is chosen.
TEST(JsNameGenerator, NamesReservedLaterAreCollectedBeforeTheFirstFreshName) {
  NameSet used;
  NameSet global;
  JsNameGenerator names(nullptr, nullptr, nullptr, used, global);
  int collections = 0;
  names.reserveKeptNamesLater([&] {
    ++collections;
    names.reserveKeptName(common::Atom("a"));
    names.reserveKeptName(common::Atom("b"));
  });
  EXPECT_EQ(collections, 0);
  EXPECT_EQ(names.freshName(), "c");
  EXPECT_EQ(names.freshName(), "d");
  EXPECT_EQ(collections, 1);
}

// A name handed out stays valid and the same while many more are given: a parameter named by its
// own text (short or long) and one given a fresh name ("arguments", a compiler-made name) alike.
TEST(JsNameGenerator, ParameterNamesStayValidWhileManyMoreAreGiven) {
  NameSet used;
  NameSet global;
  JsNameGenerator names(nullptr, nullptr, nullptr, used, global);
  struct Case {
    std::unique_ptr<parser::FormalParameter> parameter;
    std::string expected;
    const std::string* given;
  };
  std::vector<Case> cases;
  const std::string longText(40, 'q');
  for (int i = 0; i < 300; ++i) {
    std::string text;
    std::string expected;
    switch (i % 4) {
      case 0:
        text = expected = "p" + std::to_string(i);
        break;
      case 1:
        text = expected = longText + std::to_string(i);
        break;
      case 2:
        text = "arguments";
        break;
      default:
        text = "<tmp>";
        break;
    }
    auto parameter = parser::testing::param(nullptr, text);
    const std::string* given = &names.parameterName(*parameter);
    if (expected.empty()) {
      EXPECT_NE(*given, "arguments") << i;
      EXPECT_NE(*given, "<tmp>") << i;
      expected = *given;
    }
    cases.push_back({std::move(parameter), expected, given});
  }
  std::set<std::string> freshNames;
  for (const Case& c : cases) {
    EXPECT_EQ(*c.given, c.expected);
    EXPECT_EQ(&names.parameterName(*c.parameter), c.given);
    if (c.expected.find_first_of("<0123456789") == std::string::npos) freshNames.insert(c.expected);
  }
  EXPECT_EQ(freshNames.size(), 150u);  // every fresh name distinct
}

}  // namespace
}  // namespace kelv::backend::js
