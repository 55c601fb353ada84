/*
 * Checks what the node factories guarantee about the trees they return: each argument lands in its
 * own field, direct children point back to the new node, and optional children may be null.
 * Ownership moves into the parent, so the tests take raw pointers to inner nodes before handing
 * them over. Linking depends on the options of the creator in use, which is why a creator made
 * without options is compared with the shared one from the tree builders.
 */
#include "parser/ast/node_creator.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;

TEST(NodeCreatorTest, ForStatementLinksItsChildrenButNotGrandchildren) {
  auto call = creator().createCallExpression(id("f"), listOf<Expression>(id("x")));
  // Must be read before the move, which leaves call null; the argument itself keeps its address.
  Node* argument = call->arguments[0].get();
  auto loop = creator().createForStatement(nullptr, std::move(call), nullptr, creator().createEmptyStatement());

  EXPECT_EQ(loop->init, nullptr);
  EXPECT_EQ(loop->update, nullptr);
  EXPECT_EQ(loop->test->parent, loop.get());
  EXPECT_EQ(loop->body->parent, loop.get());
  // The call linked its argument when it was created, and building the loop must not redirect that
  // link to the loop.
  EXPECT_EQ(argument->parent, loop->test.get());
  // A fresh node has no parent until another node takes it in.
  EXPECT_EQ(loop->parent, nullptr);
}

TEST(NodeCreatorTest, WhereClauseConstraintsAreNotLinkedToTheFunction) {
  auto own = std::make_unique<GenericParameterList>();
  own->push_back(creator().createGenericParameter(id("T", false), {}));
  auto external = std::make_unique<GenericParameterList>();
  external->push_back(creator().createGenericParameter(id("U", false), listOf<Type>(typeNamed("Foo"))));
  // Kept because the list is moved into the function below; the parameter it holds is not
  // relocated by that.
  GenericParameter* constraint = (*external)[0].get();

  auto function = creator().createFunctionDeclaration(
      typeNamed("void", true), id("f"), {}, creator().createBlockStatement({}), std::move(own), std::move(external));
  EXPECT_EQ((*function->genericParams)[0]->parent, function.get());
  EXPECT_EQ(constraint->parent, nullptr);
  // The name is built without the false that other declared names are given, so the creator itself
  // has to leave the flag cleared.
  EXPECT_FALSE(function->name->isReference) << "a function's name is never a reference";
  EXPECT_EQ(function->name->parent, function.get());
}

TEST(NodeCreatorTest, CreatorWithoutLinkingLeavesParentsAlone) {
  // An empty option list leaves linking off, so the group owns its expression but the expression
  // does not point back.
  const NodeCreator plain{};
  auto group = plain.createGroupExpression(id("x"));
  EXPECT_EQ(group->expression->parent, nullptr);

  auto other = creator().createGroupExpression(nullptr);
  auto child = id("y");
  // setParent obeys the creator it is given: the same pair stays unlinked with plain and is linked
  // with creator().
  setParent(plain, other.get(), child.get());
  EXPECT_EQ(child->parent, nullptr);
  setParent(creator(), other.get(), nullptr);  // a null child is ignored
  setParent(creator(), other.get(), child.get());
  EXPECT_EQ(child->parent, other.get());
}

TEST(NodeCreatorTest, OptionBeyondTheSetIsRejected) {
  // An option number outside the set throws at construction instead of being dropped silently.
  EXPECT_THROW(NodeCreator({static_cast<NodeCreator::Option>(64)}), std::out_of_range);
  EXPECT_TRUE(NodeCreator({NodeCreator::LinkParents}).linkParents);
}

TEST(NodeCreatorTest, FieldsTakeTheirArgumentsInTheirRoles) {
  auto conditional = creator().createConditionalExpression(id("c"), id("x"), id("y"));
  EXPECT_EQ(static_cast<Identifier&>(*conditional->consequent).name, "x");
  EXPECT_EQ(static_cast<Identifier&>(*conditional->alternate).name, "y");

  struct Access {
    std::int32_t kind;
    bool computed;
    bool optional;
  };
  // Kind 1 sets only optional and kind 2 only computed. Kind 0 sets neither, and neither does 7,
  // so an unknown kind reads as a plain dot access.
  for (const Access& a :
       {Access{0, false, false}, Access{1, false, true}, Access{2, true, false}, Access{7, false, false}}) {
    auto member = creator().createMemberExpression(a.kind, id("o"), id("p", false));
    EXPECT_EQ(member->computed, a.computed) << a.kind;
    EXPECT_EQ(member->optional, a.optional) << a.kind;
  }

  auto fork = creator().createGlrForkExpressionFromAlternatives(id("first"), id("second"));
  // The order of the alternatives is kept: the first argument becomes case 0.
  ASSERT_EQ(fork->cases.size(), 2u);
  EXPECT_EQ(static_cast<Identifier&>(*fork->cases[0]).name, "first");
  EXPECT_EQ(fork->cases[1]->parent, fork.get());
}

TEST(NodeCreatorTest, LiteralsAndGenericInstantiations) {
  auto nul = creator().createCharLiteral('\0');
  // The size is checked because a text built from a zero-terminated string would end at this
  // character and come out empty.
  ASSERT_EQ(nul->value.size(), 1u);
  EXPECT_EQ(nul->value[0], '\0');
  EXPECT_EQ(creator().createCharLiteral('A')->raw, "A");
  EXPECT_TRUE(creator().createNumericLiteral("12")->suffix.empty());
  // Given an atom, the nodes name it by that very record; given a text, by its interned one.
  const common::Atom twelve("12");
  const common::Atom name("count");
  // Comparing records rather than texts shows that equal texts share one interned entry, whichever
  // overload created the node.
  EXPECT_EQ(creator().createNumericLiteral(twelve)->value.record(), twelve.record());
  EXPECT_EQ(creator().createNumericLiteral("12")->value.record(), twelve.record());
  auto named = creator().createIdentifier(name, false);
  EXPECT_EQ(named->name.record(), name.record());
  EXPECT_FALSE(named->isReference);
  EXPECT_TRUE(creator().createIdentifier(name, true)->isReference);
  auto type = creator().createIdentifierType(name, true, false);
  EXPECT_EQ(type->name.record(), name.record());
  EXPECT_TRUE(type->keyword);
  EXPECT_FALSE(type->member);
  EXPECT_EQ(creator().createIdentifierType("count", false, true)->name.record(), name.record());

  auto three = creator().createGenericInstantiationWithTypes(
      id("f"), listOf<Type>(typeNamed("a"), typeNamed("b"), typeNamed("c")));
  // One None is filled in for each type argument, so three types give three entries. A list made
  // up only of None does not count as having variances.
  EXPECT_EQ(three->variances, (std::vector<std::uint32_t>(3, Variance::None)));
  EXPECT_FALSE(three->hasVariances());
  EXPECT_EQ(three->genericArguments[2]->parent, three.get());
  EXPECT_EQ(three->base->parent, three.get());

  auto none = creator().createGenericInstantiationWithTypes(id("f"), {});
  EXPECT_TRUE(none->genericArguments.empty());
  EXPECT_TRUE(none->variances.empty());

  // A single entry other than None is enough to make hasVariances true.
  auto withVariance =
      creator().createGenericInstantiationType(typeNamed("List"), listOf<Type>(typeNamed("a")), {Variance::Descend});
  EXPECT_TRUE(withVariance->hasVariances());
}

TEST(NodeCreatorTest, ProgramKeepsPathAndRecordedErrors) {
  auto path = std::make_shared<std::string>("a.kelv");
  std::vector<ParseError> errors;
  // Errors are passed in as values and read back through pointers; 4 is the argument that must
  // return as index.
  errors.emplace_back("Unexpected token x", 4, 1, 5);
  auto root = creator().createProgram(listOf<Statement>(creator().createEmptyStatement()), path, std::move(errors));
  // Compares the shared pointers, so the program must hold the very same string object, not a copy
  // of its text.
  EXPECT_EQ(root->path, path);
  ASSERT_EQ(root->errors.size(), 1u);
  EXPECT_EQ(root->errors[0]->index, 4);
  EXPECT_EQ(root->body[0]->parent, root.get());

  auto empty = creator().createProgram({}, path, {});
  EXPECT_TRUE(empty->body.empty());
  EXPECT_TRUE(empty->errors.empty());
}

TEST(NodeCreatorTest, CallbackTypeLinksNamesAndTypes) {
  // Types and names travel in two separate lists, and the creator has to link the elements of
  // both, besides the return type.
  auto callback = creator().createCallbackType(typeNamed("void", true), listOf<Type>(typeNamed("int", true)),
                                               listOf<Identifier>(id("a", false)), -1, nullptr);
  EXPECT_EQ(callback->returnType->parent, callback.get());
  EXPECT_EQ(callback->cbParams[0]->parent, callback.get());
  EXPECT_EQ(callback->paramNames[0]->parent, callback.get());
}

}  // namespace
}  // namespace kelv::parser
