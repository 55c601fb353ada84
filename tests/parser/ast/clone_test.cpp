/*
 * Checks what a cloned subtree copies, what it shares with the original and what it leaves behind.
 * Child nodes, owned lists, location records and annotations are copied, so that changing one tree
 * leaves the other alone. Symbols, scopes, the symbol table and file paths stay shared. Parent
 * links are rebuilt inside the copy, while the cloned root itself has no parent until someone
 * places it in a tree.
 */
#include "parser/ast/clone.h"

#include <gtest/gtest.h>

#include "parser/ast/global_annotations.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_table.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;
namespace ga = frontend::global_annotation;

// A null element stands for a hole. Dropping it would shift c from index 2 to index 1 and change
// the meaning of the array.
TEST(CloneTest, ArrayHolesStayAtTheirIndex) {
  auto array = creator().createArrayExpression(listOf<Expression>(id("a"), nullptr, id("c")));
  auto copy = cloneAs(*array);
  ASSERT_EQ(copy->elements.size(), 3u);
  EXPECT_EQ(copy->elements[1], nullptr);
  EXPECT_NE(copy->elements[0].get(), array->elements[0].get());
  EXPECT_EQ(copy->elements[0]->parent, copy.get());
  EXPECT_EQ(copy->elements[2]->parent, copy.get());
}

TEST(CloneTest, OptionalListsKeepPresenceAndOnlyTreeChildrenAreLinked) {
  auto noGenerics = creator().createFunctionDeclaration(typeNamed("void", true), id("f"), {}, nullptr, nullptr);
  // A null list and an empty list are different states, and the clone must not turn one into the
  // other. This is the null case; the empty one follows.
  EXPECT_EQ(cloneAs(*noGenerics)->genericParams, nullptr);

  auto emptyGenerics = creator().createFunctionDeclaration(typeNamed("void", true), id("f"), {}, nullptr,
                                                           std::make_unique<GenericParameterList>());
  auto emptyCopy = cloneAs(*emptyGenerics);
  ASSERT_NE(emptyCopy->genericParams, nullptr);
  EXPECT_TRUE(emptyCopy->genericParams->empty());

  // The two lists are linked differently. The function becomes the parent of its own generic
  // parameters, but the external constraints keep a null parent, although the types inside each of
  // them point back to it.
  auto own = std::make_unique<GenericParameterList>();
  own->push_back(creator().createGenericParameter(id("T", false), {}));
  auto where = std::make_unique<GenericParameterList>();
  where->push_back(creator().createGenericParameter(id("U", false), listOf<Type>(typeNamed("Foo"))));
  auto generic = creator().createFunctionDeclaration(
      typeNamed("void", true), id("g"), {}, creator().createBlockStatement({}), std::move(own), std::move(where));
  auto copy = cloneAs(*generic);
  // The parent must be the copy, not the original function; a link carried over unchanged would
  // point into the other tree.
  EXPECT_EQ((*copy->genericParams)[0]->parent, copy.get());
  ASSERT_EQ(copy->externalGenericConstraints->size(), 1u);
  const GenericParameter& constraint = *(*copy->externalGenericConstraints)[0];
  EXPECT_EQ(constraint.parent, nullptr);
  EXPECT_EQ(constraint.constraints[0]->parent, &constraint);
  EXPECT_EQ(copy->body->parent, copy.get());
}

TEST(CloneTest, CopySharesSymbolsScopesAndFileButNotParentOrLocationRecord) {
  auto file = std::make_shared<std::string>("f.kelv");
  auto statement = variable("v", typeNamed("int", true), number("1"));
  VariableDeclarator& declarator = *statement->declaration->declarations[0];
  // The symbol refers to the original declarator, and the clone shares that same symbol rather
  // than getting one made for itself.
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "v", &declarator);
  declarator.symbol = symbol;
  declarator.location = at(2, 3, file);
  // Set to a value that a plain rebuild from line, column and file could miss, so that the clone
  // is shown to take over the complete record.
  declarator.location->library = true;
  declarator.startIndex = 7;
  auto scope = symbol_table::Scope::createRoot();
  // The node refers to its scope weakly, as the lock below shows, so the local variable has to
  // keep the scope alive during the test.
  declarator.scope = scope;

  auto copy = cloneAs(declarator);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_EQ(copy->symbol, symbol);
  EXPECT_EQ(copy->scope.lock(), scope);
  ASSERT_NE(copy->location, nullptr);
  EXPECT_NE(copy->location.get(), declarator.location.get());
  EXPECT_EQ(*copy->location, *declarator.location);
  EXPECT_TRUE(copy->location->library);
  EXPECT_EQ(copy->startIndex, 7);

  // Changes the copy's initializer and reads the original's, which proves that the child was
  // cloned and not shared.
  static_cast<NumericLiteral&>(*copy->init).value = "2";
  EXPECT_EQ(static_cast<NumericLiteral&>(*declarator.init).value, "1");
}

// Errors belong to the parse that produced them, so the clone starts with none even though the
// original was created with one. The path and the symbol table are shared by pointer.
TEST(CloneTest, ProgramCloneDropsRecordedErrors) {
  std::vector<ParseError> errors;
  errors.emplace_back("bad", 0, 1, 1);
  auto path = std::make_shared<std::string>("p.kelv");
  auto root = creator().createProgram(listOf<Statement>(creator().createEmptyStatement()), path, std::move(errors));
  root->symbolTable = std::make_shared<symbol_table::SymbolTable>();
  auto copy = cloneAs(*root);
  EXPECT_TRUE(copy->errors.empty());
  EXPECT_EQ(copy->path, path);
  EXPECT_EQ(copy->symbolTable, root->symbolTable);
  ASSERT_EQ(copy->body.size(), 1u);
  EXPECT_EQ(copy->body[0]->parent, copy.get());
}

TEST(CloneTest, LinkSharesItsDeclarationAndFieldsKeepTheirRoles) {
  auto function = creator().createFunctionDeclaration(typeNamed("void", true), id("f"), {}, nullptr, nullptr);
  FunctionDeclarationLink link;
  // The link refers to a declaration it does not own, so cloning the link must keep the same
  // address instead of cloning the function.
  link.declaration = function.get();
  EXPECT_EQ(cloneAs(link)->declaration, function.get());

  // The two branches have the same type, so swapping them would compile; the names x and y reveal
  // it.
  auto conditional = creator().createConditionalExpression(id("c"), id("x"), id("y"));
  auto conditionalCopy = cloneAs(*conditional);
  EXPECT_EQ(static_cast<Identifier&>(*conditionalCopy->consequent).name, "x");
  EXPECT_EQ(static_cast<Identifier&>(*conditionalCopy->alternate).name, "y");

  auto assignment = creator().createAssignmentExpression(AssignmentExpression::ModAssign, id("a"), id("b"));
  EXPECT_EQ(cloneAs(*assignment)->op, AssignmentExpression::ModAssign);

  // The index list is owned by the callback type. The clone needs a separate vector with equal
  // contents, because sharing one would give it two owners.
  auto indexes = std::make_unique<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{0, 2});
  auto callback = creator().createCallbackType(nullptr, listOf<Type>(typeNamed("a"), typeNamed("b"), typeNamed("c")),
                                               {}, 0, std::move(indexes));
  auto callbackCopy = cloneAs(*callback);
  ASSERT_NE(callbackCopy->variadicIndexes, nullptr);
  EXPECT_NE(callbackCopy->variadicIndexes.get(), callback->variadicIndexes.get());
  EXPECT_EQ(*callbackCopy->variadicIndexes, (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(callbackCopy->variadicIndex, 0);

  auto identifier = id("name", false);
  // The flag must come from the original: a clone built from the name alone could end up with a
  // different value.
  auto identifierCopy = cloneAs(*identifier);
  EXPECT_EQ(identifierCopy->name, "name");
  EXPECT_FALSE(identifierCopy->isReference);
}

TEST(CloneTest, AnnotationsAreClonedSeparately) {
  auto source = id("x");
  ga::setType(*source, frontend::KelvType::fromTag(frontend::KelvType::Array));
  auto base = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "m", nullptr);
  ga::addParentMethod(*source, base);

  auto copy = cloneAs(*source);
  EXPECT_EQ(ga::getTypeOrNone(*copy), ga::getTypeOrNone(*source));
  // Overwriting the copy's type must leave the source's at Array, so the two nodes cannot share
  // one record.
  ga::setType(*copy, frontend::KelvType::errorType());
  EXPECT_EQ(ga::getTypeOrNone(*source).getTag(), frontend::KelvType::Array);

  // The copy started with the one inherited entry, and adding the same base again gives it 2,
  // since repeated entries are kept. The source's list stays at 1.
  ga::addParentMethod(*copy, base);
  EXPECT_EQ(ga::getParentMethods(*source).size(), 1u);
  ASSERT_EQ(ga::getParentMethods(*copy).size(), 2u);
  EXPECT_EQ(ga::getParentMethods(*copy)[0], base);
}

}  // namespace
}  // namespace kelv::parser
