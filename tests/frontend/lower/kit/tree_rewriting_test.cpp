/*
 * Exercises the helpers that lowering steps use to rewrite a syntax tree: sets of modifier kinds,
 * replacement of symbols and `this`, the stack of enclosing functions, and the record of init
 * functions. The fixture runs the front end over one small program before each test, so a test may
 * edit the tree in place without disturbing the next. A test typically finds declarations by name,
 * applies one helper, then compares the printed body or checks the parent pointers that later
 * steps would follow.
 */
#include "frontend/lower/kit/tree_rewriting.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "frontend/lower/kit/typed_node_creator.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// The order of the input does not affect the result, which comes back ascending: removing 0, 1, 2,
// 5, 6 and 7 from the ids 0 to 10 leaves 3, 4, 8, 9 and 10.
TEST(ModifierKinds, ComplementHoldsTheIdsNotGivenInOrder) {
  using Ids = std::vector<std::uint32_t>;
  EXPECT_EQ(complementOfKinds({2, 1, 0, 5, 6, 7}), (Ids{3, 4, 8, 9, 10}));
  EXPECT_EQ(complementOfKinds({}), modifierIdentifiers());
  EXPECT_EQ(complementOfKinds(modifierIdentifiers()), Ids{});
  // 63 is the highest id accepted. It matches no modifier, so nothing is removed, while 64 throws
  // instead of being ignored.
  EXPECT_EQ(complementOfKinds({63}), modifierIdentifiers());
  EXPECT_THROW(complementOfKinds({64}), std::out_of_range);
}

TEST(ModifierKinds, PolyfilledNativeMethodsAreKnownByFullName) {
  EXPECT_TRUE(isPolyfilledNativeMethod("Array.indexOf"));
  EXPECT_TRUE(isPolyfilledNativeMethod("String.trim"));
  EXPECT_FALSE(isPolyfilledNativeMethod("Array.push"));
}

// The shapes matter to the tests: P has a delegating and a plain constructor, g has returns at two
// function levels, and both first and third open with a call to second, but only first passes on
// its own parameter.
const char* kProgram =
    "class P {\n"
    "  int f;\n"
    "  P(int a) { }\n"
    "  P() { this(1); this.f = 2; }\n"
    "  int g(bool x) {\n"
    "    if (x) return 0;\n"
    "    var h = function () { return 1; };\n"
    "    return this.f;\n"
    "  }\n"
    "}\n"
    "void first(P self) { second(self); }\n"
    "void second(P self) { }\n"
    "void third(int n) { second(new P()); }\n";

class TreeRewritingTest : public ::testing::Test {
 protected:
  // A failed assertion here also skips the test body, so the tests can use run and nodes without
  // checking them again.
  void SetUp() override {
    run = typedRun(kProgram);
    ASSERT_TRUE(run);
    nodes = &run->helper->nodeCreator();
  }

  // T has to be the node type that fqn declares, because the cast is unchecked.
  template <typename T>
  T& named(const std::string& fqn) {
    parser::Node* node = declarationNamed(run->main(), fqn);
    EXPECT_TRUE(node) << fqn;
    return static_cast<T&>(*node);
  }

  std::vector<parser::ConstructorDeclaration*> constructors() {
    std::vector<parser::ConstructorDeclaration*> result;
    // Those of P: the main program also holds the internal class with its own constructor.
    for (auto* node : ofKind(*declarationNamed(run->main(), "P"), NodeKind::ConstructorDeclaration)) {
      result.push_back(static_cast<parser::ConstructorDeclaration*>(node));
    }
    return result;
  }

  // The created statement is never put into the tree. Only its symbol is wanted, as a replacement
  // target that no existing code refers to.
  std::shared_ptr<symbol_table::Symbol> newVariable(const std::weak_ptr<symbol_table::Scope>& scope) {
    // The declaration stays alive with the test: the symbol points at it.
    CreatedVariable variable = nodes->createVariableStatement(nullptr, KelvType::boolType(), scope);
    declarations.push_back(std::move(variable.statement));
    return variable.symbol;
  }

  std::unique_ptr<LoweringRun> run;
  TypedNodeCreator* nodes = nullptr;
  // Destroyed before the run whose arena holds them.
  std::vector<std::unique_ptr<parser::VariableStatement>> declarations;
};

// A return becomes a comma expression: the old value is still evaluated, but the caller receives
// self.
TEST_F(TreeRewritingTest, ReplacedSymbolsThisAndOwnReturnsUseSelf) {
  auto& method = named<parser::FunctionDeclaration>("P.g");
  auto self = newVariable(method.body->scope);
  auto replacement = newVariable(method.body->scope);
  simple_symbol_replacer::SymbolMap map;
  map[getParameterSymbol(method.params.front().get()).get()] = replacement;
  simple_symbol_replacer::replaceSymbols(*method.body, map, self, *run->helper);
  // The numbers follow first appearance in the text, not creation: the replacement for x prints as
  // $1 although self was created before it.
  const std::string body = normalized(text(method.body.get()));
  // The nested function's own return is left alone.
  EXPECT_EQ(body, "{ if ($1) return (0, $2); var h = function () { return 1; }; return ($2.f, $2); }");
  auto identifiers = collect(*method.body, [&](parser::Node& node) {
    return node.nodeKind() == NodeKind::Identifier && global_annotation::getSymbol(node) == self;
  });
  // One comes from the first return and two from the last, where self is both the object of the
  // field access and the result.
  ASSERT_EQ(identifiers.size(), 3u);
  for (auto* identifier : identifiers) EXPECT_TRUE(identifier->parent);
}

TEST_F(TreeRewritingTest, DelegationCallsKeepTheirThis) {
  parser::ConstructorDeclaration* delegating = nullptr;
  for (auto* constructor : constructors()) {
    if (constructor->params.empty()) delegating = constructor;
  }
  ASSERT_TRUE(delegating);
  auto self = newVariable(delegating->body->scope);
  // With an empty map only `this` is rewritten. The call this(1) must survive as it is, since it
  // selects another constructor and does not read the object.
  simple_symbol_replacer::replaceSymbols(*delegating->body, {}, self, *run->helper);
  EXPECT_EQ(normalized(text(delegating->body.get())), "{ this(1); $1.f = 2; }");
}

TEST_F(TreeRewritingTest, TheCurrentMethodIsTheInnermostMethodPushed) {
  auto& method = named<parser::FunctionDeclaration>("P.g");
  auto& free = named<parser::FunctionDeclaration>("first");
  auto* expression = ofKind(method, NodeKind::FunctionExpression).front();
  // The program node given here stays at the bottom of the stack. It counts as the innermost node
  // but not as a method.
  EnclosingFunctionStack stack(&run->main());
  EXPECT_EQ(stack.currentMethod(), nullptr);
  auto popMethod = stack.pushScoped(&method);
  EXPECT_EQ(stack.currentMethod(), &method);
  // A function expression becomes the innermost node, yet the current method is still P.g, because
  // the lookup passes over entries that are not methods.
  auto popFree = stack.pushScoped(expression);
  EXPECT_EQ(stack.currentMethod(), &method);
  EXPECT_EQ(stack.innermost(), expression);
  popFree();
  EXPECT_EQ(stack.currentMethod(), &method);
  popMethod();
  EXPECT_EQ(stack.currentMethod(), nullptr);
  // A guard pops once however often it runs, and one made empty pops nothing: an extra pop
  // would take the enclosing function off the stack.
  popMethod();
  EnclosingFunctionStack::Pop none;
  EXPECT_FALSE(none);
  none();
  EXPECT_EQ(stack.innermost(), &run->main());
  EXPECT_EQ(stack.nodes().size(), 1u);
  EXPECT_FALSE(EnclosingFunctionStack::isMethod(free));
  EXPECT_TRUE(EnclosingFunctionStack::isMethod(*constructors().front()));
}

TEST_F(TreeRewritingTest, InitFunctionsAreRecordedPerClassWithTheirHeadOffsets) {
  auto& first = named<parser::FunctionDeclaration>("first");
  auto& second = named<parser::FunctionDeclaration>("second");
  auto& third = named<parser::FunctionDeclaration>("third");
  parser::ConstructorDeclaration* constructor = constructors().front();
  // Gives the constructor its one head statement before anything is recorded. The insertion
  // position checked at the end depends on it.
  run->helper->insertConstructorStatement(
      nodes->createExpressionStatement(nodes->createNullLiteral(constructor->scope)), *constructor);

  ConstructorStatementRecord record(*run->helper);
  // second is recorded ahead of first, against their order in the source, to show that the list
  // keeps the order of recording.
  recordInitFunction(record, *constructor, second);
  recordInitFunction(record, *constructor, first);
  auto& classDeclaration = named<parser::ClassDeclaration>("P");
  ASSERT_TRUE(global_annotation::hasOwnerClass(*constructor));
  const auto& recorded = initFunctionsOf(record, classDeclaration);
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0], &second);
  EXPECT_EQ(recorded[1], &first);
  EXPECT_TRUE(initFunctionsOf(record, run->main()).empty());

  // second has an empty body. third does open with a call to a recorded function, but is not
  // recorded itself and passes a new object, so such a call alone is not enough.
  EXPECT_TRUE(startsWithInitFunctionCall(record, first));
  EXPECT_FALSE(startsWithInitFunctionCall(record, second));
  EXPECT_FALSE(startsWithInitFunctionCall(record, third));

  // The constructor had one head statement: the init function's head starts after its first statement.
  std::vector<std::unique_ptr<parser::Statement>> statements;
  statements.push_back(nodes->createExpressionStatement(nodes->createBooleanLiteral(true, first.body->scope)));
  statements.push_back(nodes->createExpressionStatement(nodes->createBooleanLiteral(false, first.body->scope)));
  // The statements go in at index 1, after second(self), and the vector is left empty for reuse.
  // The next insertion lands at index 3, behind true and false, so the offset moves on with each
  // insertion.
  insertAtInitFunctionHead(record, statements, first);
  EXPECT_TRUE(statements.empty());
  statements.push_back(nodes->createExpressionStatement(nodes->createNullLiteral(first.body->scope)));
  insertAtInitFunctionHead(record, statements, first);
  EXPECT_EQ(text(first.body.get()), "{ second(self); true; false; null; }");
  for (auto& statement : first.body->body) EXPECT_EQ(statement->parent, first.body.get());
}

}  // namespace
}  // namespace kelv::frontend::testing
