/*
 * Checks how ModifiersResolver works out the modifiers of declarations and symbols: the ones
 * written in the source, the defaults, and those implied by others. Each test parses a small
 * source, reaches a node by its index path, and compares the bits the resolver returns. Many tests
 * then relink parent pointers by hand, placing a modifier node above a declaration or cutting it
 * from its holder, to tell a stored answer from a freshly computed one. The order of requests to
 * one resolver therefore matters, as does the moment setTypeCheckingDone is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/ast/modifiers_resolver.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

using frontend::Modifiers;
using frontend::ModifiersResolver;
namespace fe = frontend;

// Turns a modifier's id into its mask. The shift is done on a 64-bit one, so ids of 32 and above
// also work; an id must stay below 64.
constexpr std::uint64_t bit(std::uint32_t id) { return std::uint64_t{1} << id; }

struct ModifierCase {
  const char* name;
  const char* source;
  std::vector<std::size_t> path;  // of the declaration statement, through modules and classes
  // The full resolved set, compared for equality, so an unexpected extra modifier fails the case
  // just as a missing one does.
  std::uint64_t bits;
  // Only what the source spells out. For `class C { final void f() { } }` this is the final bit
  // alone, while bits also holds virtual, override and public.
  std::uint64_t written;
};

// Access defaults depend on the kind of declaration: methods, classes, modules, enums and
// interfaces come out public, fields private. A written access modifier replaces the default, as
// the protected field shows. Paths are body indexes, so {0, 0} is the first member of the first
// top-level declaration.
const ModifierCase kCases[] = {
    {"FinalMethodIsVirtualOverride",
     "class C { final void f() { } }",
     {0, 0},
     bit(fe::FinalModifier) | bit(fe::VirtualModifier) | bit(fe::OverrideModifier) | bit(fe::PublicModifier),
     bit(fe::FinalModifier)},
    {"OverrideIsVirtual",
     "class C { override void f() { } }",
     {0, 0},
     bit(fe::OverrideModifier) | bit(fe::VirtualModifier) | bit(fe::PublicModifier),
     bit(fe::OverrideModifier)},
    {"AbstractMethodWithBody",
     "class C { abstract void f() { } }",
     {0, 0},
     bit(fe::AbstractModifier) | bit(fe::VirtualModifier) | bit(fe::PublicModifier),
     bit(fe::AbstractModifier)},
    {"InterfaceMethodWithoutBody",
     "interface I { void f(); }",
     {0, 0},
     bit(fe::AbstractModifier) | bit(fe::VirtualModifier) | bit(fe::PublicModifier),
     0},
    {"InterfaceIsAbstract", "interface I { }", {0}, bit(fe::AbstractModifier) | bit(fe::PublicModifier), 0},
    {"PlainMethodIsPublic", "class C { void f() { } }", {0, 0}, bit(fe::PublicModifier), 0},
    {"StaticFieldIsPrivate",
     "class C { static var x; }",
     {0, 0},
     bit(fe::StaticModifier) | bit(fe::PrivateModifier),
     bit(fe::StaticModifier)},
    {"ProtectedFieldHasNoDefaultAccess",
     "class C { protected var y; }",
     {0, 0},
     bit(fe::ProtectedModifier),
     bit(fe::ProtectedModifier)},
    {"ClassIsPublic", "class C { }", {0}, bit(fe::PublicModifier), 0},
    {"PrivateClass", "private class C { }", {0}, bit(fe::PrivateModifier), bit(fe::PrivateModifier)},
    {"ModuleIsPublic", "module M { }", {0}, bit(fe::PublicModifier), 0},
    {"EnumIsPublic", "enum E { A }", {0}, bit(fe::PublicModifier), 0},
};

class DeclarationModifiers : public ::testing::TestWithParam<ModifierCase> {};

// A new resolver serves each case, so no cached answer can carry over from another one. The node
// belongs to the parsed program, which has to stay alive while the resolver reads it.
TEST_P(DeclarationModifiers, ResolveWrittenDefaultAndImplied) {
  auto program = parseSource(GetParam().source);
  ASSERT_TRUE(program);
  parser::Node* declaration = statementAt(*program, GetParam().path);
  ASSERT_TRUE(declaration);
  ModifiersResolver resolver;
  const Modifiers modifiers = resolver.getModifiers(*declaration);
  EXPECT_EQ(modifiers.bits, GetParam().bits);
  EXPECT_EQ(modifiers.written, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeclarationModifiers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModifierCase>& info) {
                           // Becomes part of the test's name, so entries in the table need unique
                           // names made of letters and digits.
                           return std::string(info.param.name);
                         });

// The casts are unchecked: the statement must be a variable statement with at least one
// declarator. The returned reference points into the tree and is valid only as long as the
// program.
parser::VariableDeclarator& firstDeclarator(parser::Node& statement) {
  return *static_cast<parser::VariableStatement&>(statement).declaration->declarations[0];
}

// The modifier is written on the statement, yet callers often hold only a declarator, a parameter
// or a symbol. Asking for x through its declarator or its symbol has to give the same static and
// private bits as the statement.
TEST(Modifiers, DeclaratorsAndParametersAskTheirStatement) {
  auto program = parseSource("class C { static var x; void f(int p) { } }");
  ASSERT_TRUE(program);
  ModifiersResolver resolver;
  auto& declarator = firstDeclarator(*statementAt(*program, {0, 0}));
  EXPECT_EQ(resolver.getModifiers(declarator).bits, bit(fe::StaticModifier) | bit(fe::PrivateModifier));
  auto& function = static_cast<parser::FunctionDeclaration&>(*statementAt(*program, {0, 1}));
  // Nothing is written on the parameter, so it gets the private default, as a field does, and not
  // the public default of the method that holds it.
  EXPECT_EQ(resolver.getModifiers(*function.params[0]).bits, bit(fe::PrivateModifier));
  EXPECT_EQ(resolver.getSymbolModifiers(*declarator.getSymbol()).bits,
            bit(fe::StaticModifier) | bit(fe::PrivateModifier));
  // A module symbol carries no modifiers.
  auto module = parseSource("module M { }");
  // Asking by symbol differs here from asking by node: the module declaration itself resolves to
  // public in the table above.
  EXPECT_EQ(resolver.getSymbolModifiers(*static_cast<parser::ModuleDeclaration&>(*module->body[0]).getSymbol()).bits,
            0u);
}

TEST(Modifiers, FunctionsAreCachedOnlyOnceTypeCheckingHasFinished) {
  auto program = parseSource("class C { void f() { } }");
  ASSERT_TRUE(program);
  ModifiersResolver resolver;
  auto* klass = statementAt(*program, {0});
  auto* function = statementAt(*program, {0, 0});
  // This first request happens before type checking is done, so the answer must not be kept. The
  // class request that follows is kept at once.
  EXPECT_FALSE(resolver.getModifiers(*function).has(fe::StaticModifier));
  EXPECT_EQ(resolver.getModifiers(*klass).bits, bit(fe::PublicModifier));
  // Wrap both in a static modifier after the first request: the class keeps its cached
  // value, the function is resolved anew until type checking has finished.
  auto wrap = [](parser::Node& node) {
    // Splices a modifier node between the declaration and its old parent. Only the upward link
    // changes, which is enough because the resolver finds the modifier from the declaration. The
    // caller owns the new node and must keep it alive while node.parent points at it.
    auto modifier = std::make_unique<parser::StatementModifier>();
    modifier->modifier = fe::StaticModifier;
    modifier->parent = node.parent;
    node.parent = modifier.get();
    return modifier;
  };
  auto aroundFunction = wrap(*function);
  auto aroundClass = wrap(*klass);
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::StaticModifier));
  EXPECT_FALSE(resolver.getModifiers(*klass).has(fe::StaticModifier));
  resolver.setTypeCheckingDone();
  EXPECT_TRUE(resolver.typeChecked);
  // The first function request after the switch is the one that stores static; the next check
  // relies on it having been made.
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::StaticModifier));
  // Taking the modifier out again makes the tree say "not static", so a true answer can now come
  // only from the cache.
  function->parent = aroundFunction->parent;
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::StaticModifier));  // cached now
  // Puts back the class's real parent, since the modifier node is destroyed before the program is.
  klass->parent = aroundClass->parent;
}

// The resolver remembers the entry it read last: a repeated request for one declaration must
// still see a function change before checking has finished, and requests alternating between
// declarations (a declarator and another statement) must each get their own answer.
TEST(Modifiers, RepeatedRequestsSeeTheCurrentAnswer) {
  auto program = parseSource("class C { static var x; protected var y; void f() { } }");
  ASSERT_TRUE(program);
  ModifiersResolver resolver;
  auto& x = firstDeclarator(*statementAt(*program, {0, 0}));
  auto* yStatement = statementAt(*program, {0, 1});
  auto* function = statementAt(*program, {0, 2});
  const std::uint64_t xBits = bit(fe::StaticModifier) | bit(fe::PrivateModifier);
  // The first round fills the cache and the second reads from it. Within a round the two requests
  // for x in a row hit the last-read entry, and the switch to y and back makes sure that entry is
  // not handed out for a different node.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(resolver.getModifiers(x).bits, xBits);
    EXPECT_EQ(resolver.getModifiers(x).bits, xBits);
    EXPECT_EQ(resolver.getModifiers(*yStatement).bits, bit(fe::ProtectedModifier));
    EXPECT_EQ(resolver.getModifiers(firstDeclarator(*yStatement)).bits, bit(fe::ProtectedModifier));
    EXPECT_EQ(resolver.getModifiers(*x.parent).bits, xBits);  // the declaration, through its statement
  }
  // Asked twice on purpose: even when the function was the very last request, its public answer
  // must not be stored, or the final modifier spliced in below would go unseen.
  EXPECT_EQ(resolver.getModifiers(*function).bits, bit(fe::PublicModifier));
  EXPECT_EQ(resolver.getModifiers(*function).bits, bit(fe::PublicModifier));
  auto modifier = std::make_unique<parser::StatementModifier>();
  modifier->modifier = fe::FinalModifier;
  modifier->parent = function->parent;
  function->parent = modifier.get();
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::FinalModifier));
  resolver.setTypeCheckingDone();
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::FinalModifier));
  // With the modifier removed, a recomputed answer would lack final, so this shows the value
  // stored by the request just after checking finished.
  function->parent = modifier->parent;
  EXPECT_TRUE(resolver.getModifiers(*function).has(fe::FinalModifier));  // stored once checked
  EXPECT_EQ(resolver.getModifiers(x).bits, xBits);
}

// Locals and parameters are answered without the cache when nothing is written above them;
// a modifier node put above one later counts all the same.
TEST(Modifiers, LocalsAndParametersAreNoPropertiesUnlessWritten) {
  auto program =
      parseSource("class C { property int p; void f(int a) { int b = 1; for (int c = 0; c < 1; c++) { } } }");
  ASSERT_TRUE(program);
  auto& function = static_cast<parser::FunctionDeclaration&>(*statementAt(*program, {0, 1}));
  auto& parameter = static_cast<parser::FormalParameter&>(*function.params[0]);
  auto& local = static_cast<parser::VariableStatement&>(*function.body->body[0]);
  auto& loop = static_cast<parser::ForStatement&>(*function.body->body[1]);
  auto& loopDeclaration = static_cast<parser::VariableDeclaration&>(*loop.init);
  // The name only labels failures. The symbols are fetched before any parent is changed.
  struct Case {
    const char* name;
    std::shared_ptr<Symbol> symbol;
  };
  // Three different positions: a parameter, a declarator under a variable statement, and a loop
  // variable whose declaration sits directly in the for statement with no variable statement
  // around it.
  const Case plain[] = {{"a", parameter.getSymbol()},
                        {"b", firstDeclarator(local).getSymbol()},
                        {"c", loopDeclaration.declarations[0]->getSymbol()}};
  for (const Case& c : plain) {
    // A fresh resolver per symbol, so that each answer is computed without help from an earlier
    // request.
    ModifiersResolver resolver;
    ASSERT_TRUE(c.symbol) << c.name;
    EXPECT_FALSE(resolver.isPropertySymbol(*c.symbol)) << c.name;
  }
  // The positive counterpart: the field p has property written on its statement, so its symbol
  // does count.
  EXPECT_TRUE(ModifiersResolver().isPropertySymbol(*firstDeclarator(*statementAt(*program, {0, 0})).getSymbol()));

  // Generic because parameters and statements are wrapped in different node types. It takes
  // ownership of the new node, links it above the given one and hands it back to the caller, who
  // keeps it alive.
  auto written = [](auto modifier, parser::Node& node) {
    modifier->modifier = fe::PropertyModifier;
    modifier->parent = node.parent;
    node.parent = modifier.get();
    return modifier;
  };
  auto aboveParameter = written(std::make_unique<parser::ParameterModifier>(), parameter);
  auto aboveLocal = written(std::make_unique<parser::StatementModifier>(), local);
  // New resolvers again, so the result reflects the changed tree and not an answer from before the
  // wrapping.
  EXPECT_TRUE(ModifiersResolver().isPropertySymbol(*parameter.getSymbol()));
  EXPECT_TRUE(ModifiersResolver().isPropertySymbol(*firstDeclarator(local).getSymbol()));
  // Both parents are restored while the modifier nodes still exist; otherwise the tree would point
  // at freed nodes.
  parameter.parent = aboveParameter->parent;
  local.parent = aboveLocal->parent;
}

// A declarator first met without its holder keeps the answer it got then, as any cached
// declaration does; declarators met later still ask their statement.
TEST(Modifiers, DeclaratorMetWithoutItsHolderKeepsItsOwnAnswer) {
  auto program = parseSource("class C { static var x; static var y; }");
  ASSERT_TRUE(program);
  ModifiersResolver resolver;
  auto& loose = firstDeclarator(*statementAt(*program, {0, 0}));
  parser::Node* holder = loose.parent;
  // With no parent the declarator cannot reach the static on its statement, so only the private
  // default is left. Linking it back does not change the answer, because the first one was stored.
  loose.parent = nullptr;
  EXPECT_EQ(resolver.getModifiers(loose).bits, bit(fe::PrivateModifier));
  loose.parent = holder;
  EXPECT_EQ(resolver.getModifiers(loose).bits, bit(fe::PrivateModifier));
  auto& other = firstDeclarator(*statementAt(*program, {0, 1}));
  EXPECT_EQ(resolver.getModifiers(other).bits, bit(fe::StaticModifier) | bit(fe::PrivateModifier));

  // The same for a declaration met without its statement, in a resolver that has stored no declarator.
  auto third = parseSource("class C { static var x; }");
  ASSERT_TRUE(third);
  ModifiersResolver fresh;
  auto& declarator = firstDeclarator(*statementAt(*third, {0, 0}));
  parser::Node* declaration = declarator.parent;
  parser::Node* statement = declaration->parent;
  // The break is one level higher: the declaration loses its statement, while the declarator stays
  // attached to the declaration.
  declaration->parent = nullptr;
  EXPECT_EQ(fresh.getModifiers(*declaration).bits, bit(fe::PrivateModifier));
  declaration->parent = statement;
  EXPECT_EQ(fresh.getModifiers(*declaration).bits, bit(fe::PrivateModifier));
  // The statement has its own entry, so the incomplete answer stored for its declaration does not
  // leak into it.
  EXPECT_EQ(fresh.getModifiers(*statement).bits, bit(fe::StaticModifier) | bit(fe::PrivateModifier));
}

TEST(Modifiers, PropertiesAreFoundThroughBoundSymbols) {
  auto program = parseSource("class C { property int p; int q; void f() { p; q; this[p]; } }");
  ASSERT_TRUE(program);
  ModifiersResolver resolver;
  auto p = firstDeclarator(*statementAt(*program, {0, 0})).getSymbol();
  auto q = firstDeclarator(*statementAt(*program, {0, 1})).getSymbol();
  EXPECT_TRUE(resolver.isPropertySymbol(*p));
  EXPECT_FALSE(resolver.isPropertySymbol(*q));
  // Both halves are q, which is no property by itself, so the true result comes from the symbol
  // being a getter and setter pair.
  auto pair = std::make_shared<GetterAndSetter>(q, q);
  EXPECT_TRUE(resolver.isPropertySymbol(*pair));

  auto& function = static_cast<parser::FunctionDeclaration&>(*statementAt(*program, {0, 2}));
  auto& usesP = *static_cast<parser::ExpressionStatement&>(*function.body->body[0]).expression;
  auto& usesQ = *static_cast<parser::ExpressionStatement&>(*function.body->body[1]).expression;
  auto& indexed = *static_cast<parser::ExpressionStatement&>(*function.body->body[2]).expression;
  // Symbols are attached to the expressions by hand, because the property queries read the symbol
  // bound to a node. The index expression `this[p]` deliberately gets p's symbol.
  fe::global_annotation::setSymbol(usesP, p);
  fe::global_annotation::setSymbol(usesQ, q);
  fe::global_annotation::setSymbol(indexed, p);
  EXPECT_TRUE(resolver.isPropertyAccess(usesP));
  EXPECT_FALSE(resolver.isPropertyAccess(usesQ));
  // An index access is never a property access, whatever its index names.
  EXPECT_FALSE(resolver.isPropertyAccess(indexed));
  // The same node and symbol give the opposite result here: this query goes by the bound symbol
  // and does not exclude index accesses.
  EXPECT_TRUE(resolver.isPropertyNode(indexed));
}

}  // namespace
}  // namespace kelv::symbol_table::testing
