/*
 * Checks how source with two possible readings is settled during linking. The parser leaves a fork
 * node holding both readings; resolving it puts the winner in the fork's place and withdraws what
 * the loser had entered in scopes and link records. Tests that inspect the forks first stop after
 * prepareLink and then call finish, or run the resolver alone; the others go straight through
 * linkAll and look at the resulting tree.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/ast/parser_annotations.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

using parser::NodeKind;

// The initializer of the top-level variable declared by statement `index`.
parser::Expression* initializerOf(parser::Node* statement) {
  // Modifiers can wrap one another, so they are peeled off until the declaration itself is
  // reached.
  while (auto* modifier = parser::nodeAs<parser::StatementModifier>(statement)) {
    statement = modifier->modified.get();
  }
  auto* variables = parser::nodeAs<parser::VariableStatement>(statement);
  // Null for any other kind of statement; otherwise only the first declarator counts, and its
  // initializer may itself be null.
  if (!variables) return nullptr;
  return variables->declaration->declarations.at(0)->init.get();
}

// Adds up two node classes: an expression such as (T)(x) and a statement such as a<b> c; fork into
// different ones.
std::size_t forksIn(parser::Node& root) {
  return nodesOf<parser::GlrForkExpression>(root).size() + nodesOf<parser::GlrForkStatement>(root).size();
}

// The parser keeps both readings of a parenthesized name followed by a parenthesized operand.
TEST(ForkResolution, ParenthesizedNameIsACastOfAClassAndACallOfAValue) {
  // Declared after their use: the parser cannot tell the readings apart.
  auto prepared = prepareLink({{"main.kelv",
                                "var x = 1;\nvar y = (T)(x);\nvar z = (g)(x);\n"
                                "class T { }\nvoid g(external v) { }\n"}},
                              false);
  ASSERT_TRUE(prepared);
  auto& program = prepared->program(0);
  ASSERT_EQ(initializerOf(program.body[1].get())->kind, NodeKind::GlrForkExpression);
  ASSERT_EQ(initializerOf(program.body[2].get())->kind, NodeKind::GlrForkExpression);
  prepared->finish();
  EXPECT_TRUE(prepared->diagnostics.errors.empty());
  // The initializers are fetched again because resolving replaced the fork nodes that stood there
  // before finish().
  auto* cast = initializerOf(program.body[1].get());
  auto* call = initializerOf(program.body[2].get());
  ASSERT_EQ(cast->kind, NodeKind::CastExpression);
  ASSERT_EQ(call->kind, NodeKind::CallExpression);
  // The winner's parent must be the declarator, not the fork it was taken out of.
  EXPECT_EQ(cast->parent, static_cast<parser::VariableStatement&>(*program.body[1]).declaration->declarations[0].get());
  EXPECT_EQ(forksIn(program), 0u);
}

// Both readings succeed for a generic parameter: the later one wins.
TEST(ForkResolution, WhenBothReadingsSucceedTheLaterWins) {
  auto linked = linkAll({{"main.kelv", "class C<T> { void f(external b) { var y = (T)(b); } }\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto calls = nodesOf<parser::CallExpression>(linked->program(0));
  auto casts = nodesOf<parser::CastExpression>(linked->program(0));
  // One call and no cast: the call is the later reading, and T as a generic parameter does not
  // rule it out, while the class T in the previous test does.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_TRUE(casts.empty());
}

// The comparison reading wins over the declaration of c: c is declared nowhere.
TEST(ForkResolution, NamesBoundToAWithdrawnDeclaratorAreLinkedAgain) {
  auto prepared = prepareLink({{"main.kelv", "int a = 1;\nint b = 2;\na<b> c;\nc = 3;\n"}}, false);
  ASSERT_TRUE(prepared);
  auto& program = prepared->program(0);
  ASSERT_EQ(program.body[2]->kind, NodeKind::GlrForkStatement);
  // The declaration reading has already entered c in the scope while parsing, before anything is
  // decided.
  ASSERT_TRUE(program.symbolTable->globalScope->find("c"));
  prepared->finish();
  EXPECT_EQ(program.body[2]->kind, NodeKind::ExpressionStatement);
  EXPECT_FALSE(program.symbolTable->globalScope->find("c"));
  ASSERT_EQ(prepared->messages(),
            (std::vector<std::string>{"1 `c' has not been declared", "1 `c' has not been declared"}));
  EXPECT_EQ(prepared->diagnostics.errors[0].locations.at(0).startLine, 3u);
  EXPECT_EQ(prepared->diagnostics.errors[0].locations.at(0).startColumn, 5u);
  EXPECT_EQ(prepared->diagnostics.errors[1].locations.at(0).startLine, 4u);
}

// The losing reading of the last line also declares c, but the scope entry belongs to int c = 0,
// so withdrawing the loser must not remove it.
TEST(ForkResolution, ScopeEntryOfAnotherDeclarationStays) {
  auto linked = linkAll({{"main.kelv", "int a = 1;\nint b = 2;\nint c = 0;\na<b> c;\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto c = linked->program(0).symbolTable->globalScope->find("c");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->node,
            static_cast<parser::VariableStatement&>(*linked->program(0).body[2]).declaration->declarations[0].get());
}

TEST(ForkResolution, LosersNamesLeaveTheLinkRecords) {
  auto prepared = prepareLink({{"main.kelv", "var y = (T)(missing);\nclass T { }\n"}}, false);
  ASSERT_TRUE(prepared);
  auto& program = prepared->program(0);
  auto* relocate = parser::annotation::RelocateInfo::get(program);
  ASSERT_TRUE(relocate);
  // "missing" is recorded once per reading, T once as the call reading's callee.
  EXPECT_EQ(relocate->firstNodeSet.size(), 3u);
  EXPECT_EQ(relocate->secondNodeSet.size(), 1u);
  // Resolves without linking, so the records can be examined in between; finish() would run both.
  frontend::ICastGlrResolver::create(*prepared->linker)->resolve(prepared->programs);
  ASSERT_EQ(relocate->firstNodeSet.size(), 1u);
  EXPECT_EQ(relocate->secondNodeSet.size(), 1u);
  EXPECT_EQ(initializerOf(program.body[0].get())->kind, NodeKind::CastExpression);
  // One message, not two: the record of "missing" from the losing call is gone before the names
  // are linked.
  for (auto& each : prepared->programs) prepared->linker->linkProgram(*each);
  EXPECT_EQ(prepared->messages(), (std::vector<std::string>{"1 `missing' has not been declared"}));
}

// T is visible in main.kelv only through the import, so the resolver has to look names up across
// files. The import is statement 0, which puts y at index 2.
TEST(ForkResolution, ANameOnlyAnImportResolvesDecidesTheFork) {
  auto linked = linkAll(
      {{"lib.kelv", "module Lib { class T { } }"}, {"main.kelv", "import Lib;\nvar x = 1;\nvar y = (T)(x);\n"}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  EXPECT_EQ(initializerOf(linked->program(1).body[2].get())->kind, NodeKind::CastExpression);
}

TEST(ForkResolution, NoForkIsLeftInTheLibrary) {
  auto linked = linkAll({{"main.kelv", "var v = 1;"}}, true);
  ASSERT_TRUE(linked);
  std::size_t forks = 0;
  for (auto& program : linked->programs) forks += forksIn(*program);
  EXPECT_EQ(forks, 0u);
}

}  // namespace
}  // namespace kelv::symbol_table::testing
