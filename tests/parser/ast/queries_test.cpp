/*
 * Checks the questions that later stages ask about a finished tree: whether an expression is read
 * or written, which names form a dotted path, and which class, module or modifier surrounds a
 * declaration. The tests build a tree, keep raw pointers to inner nodes, move the parts into their
 * parents and then ask from those inner nodes. Many of the answers depend on parent links, so the
 * owner of the tree has to outlive the questions. The last test compares the lookups by kind with
 * dynamic_cast for each node class.
 */
#include "parser/ast/queries.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "symbol_table/symbol.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;
using namespace frontend;

TEST(QueriesTest, TopLevelCode) {
  auto atTop = exprStatement(id("x"));
  // The three pointers are taken before their statements are moved into the tree; the nodes keep
  // their addresses.
  Node* top = atTop->expression.get();
  auto inIf = exprStatement(id("y"));
  Node* nested = inIf->expression.get();
  auto inFunction = exprStatement(id("z"));
  Node* local = inFunction->expression.get();
  auto function = creator().createFunctionDeclaration(
      typeNamed("void", true), id("f", false), {},
      creator().createBlockStatement(listOf<Statement>(std::move(inFunction))), nullptr);
  auto root = program(listOf<Statement>(
      std::move(atTop), creator().createIfStatement(id("c"), std::move(inIf), nullptr), std::move(function)));
  EXPECT_TRUE(isTopLevelCode(top));
  // An if statement does not end top-level code, but a function body does, as the next check
  // shows.
  EXPECT_TRUE(isTopLevelCode(nested));
  EXPECT_FALSE(isTopLevelCode(local));
  // Goes up through the function to the root, however deep the node lies.
  EXPECT_EQ(getEnclosingProgram(local), root.get());
}

TEST(QueriesTest, ReadsAndWritesOfAssignmentsAndUpdates) {
  auto plain = creator().createAssignmentExpression(AssignmentExpression::Assign,
                                                    creator().createGroupExpression(id("a")), id("b"));
  // The target of (a) = b lies one level below the assignment. The read test looks through the
  // parentheses, the write-only test does not.
  Node* groupedTarget = static_cast<GroupExpression&>(*plain->left).expression.get();
  EXPECT_FALSE(isValueRead(groupedTarget));
  EXPECT_TRUE(isValueRead(plain->right.get()));
  EXPECT_FALSE(isWriteOnlyTarget(groupedTarget)) << "only the direct left side is a plain target";

  auto direct = creator().createAssignmentExpression(AssignmentExpression::Assign, id("a"), id("b"));
  EXPECT_TRUE(isWriteOnlyTarget(direct->left.get()));
  EXPECT_TRUE(isLeftOfAssignment(direct->left.get()));
  // A plain = replaces the old value without reading it, so it is no read-modify-write.
  EXPECT_FALSE(isReadModifyWriteTarget(direct->left.get()));

  auto compound = creator().createAssignmentExpression(AssignmentExpression::AddAssign, id("a"), id("b"));
  // In a += b the old value of a is needed, so the left side counts as read and is not write-only.
  EXPECT_TRUE(isValueRead(compound->left.get()));
  EXPECT_FALSE(isWriteOnlyTarget(compound->left.get()));
  EXPECT_TRUE(isReadModifyWriteTarget(compound->left.get()));

  auto update = creator().createUpdateExpression(UpdateExpression::Increment, id("i"), true);
  // The argument of i++ is both read and written: an assignment target, but not a write-only one.
  EXPECT_FALSE(isWriteOnlyTarget(update->argument.get()));
  EXPECT_TRUE(isAssignmentTarget(update->argument.get()));

  auto loopVariable = creator().createForHeaderStatement(id("k"));
  // Saved before the header is moved into the loop. The loop stores each key in k without reading
  // it, so k counts as write-only.
  Node* k = loopVariable->expression.get();
  auto loop = creator().createForInStatement(std::move(loopVariable), id("o"), creator().createEmptyStatement());
  EXPECT_TRUE(isWriteOnlyTarget(k));
  EXPECT_TRUE(isLoopHeaderTarget(k));
  EXPECT_TRUE(isAssignmentTarget(k));
}

// Expressions one level below a loop that are not its header read their values: an element
// of an iterated literal, an argument of an iterated call, the expression of a body statement.
TEST(QueriesTest, ReadsBelowALoopAreNoTargets) {
  auto element = creator().createMemberExpression(0, id("s"), id("length", false));
  Node* inLiteral = element.get();
  auto argument = creator().createMemberExpression(0, id("a"), id("length", false));
  Node* inCall = argument.get();
  auto statement = exprStatement(creator().createMemberExpression(0, id("o"), id("p", false)));
  Node* inBody = statement->expression.get();
  auto overLiteral = creator().createForEachStatement(
      variable("n", typeNamed("int", true)), creator().createArrayExpression(listOf<Expression>(std::move(element))),
      std::move(statement));
  auto overCall =
      creator().createForInStatement(variable("i", typeNamed("int", true)),
                                     creator().createCallExpression(id("f"), listOf<Expression>(std::move(argument))),
                                     creator().createEmptyStatement());
  // Each of these has a loop as its grandparent, just as k does in the test above. Distance from
  // the loop therefore cannot decide; the node has to sit in the loop's header variable.
  for (Node* read : {inLiteral, inCall, inBody}) {
    EXPECT_FALSE(isLoopHeaderTarget(read));
    EXPECT_FALSE(isAssignmentTarget(read));
    EXPECT_FALSE(isWriteOnlyTarget(read));
  }
}

TEST(QueriesTest, Callees) {
  auto grouped = creator().createCallExpression(creator().createGroupExpression(id("f")), listOf<Expression>(id("x")));
  // Parentheses around the called name are looked through, so in (f)(x) the inner f is the callee
  // and x is not.
  EXPECT_TRUE(isCallee(static_cast<GroupExpression&>(*grouped->callee).expression.get()));
  EXPECT_FALSE(isCallee(grouped->arguments[0].get()));

  auto generic = creator().createCallExpression(
      creator().createGenericInstantiationWithTypes(id("g"), listOf<Type>(typeNamed("T"))), {});
  // Type arguments are looked through too: in g<T>() the callee is g, below the instantiation.
  EXPECT_TRUE(isCallee(static_cast<GenericInstantiation&>(*generic->callee).base.get()));

  auto statement = exprStatement(id("x"));
  // An expression that forms a whole statement has its value discarded.
  EXPECT_FALSE(isExpressionValueUsed(statement->expression.get()));
}

TEST(QueriesTest, DottedNames) {
  auto abc =
      creator().createMemberExpression(0, creator().createMemberExpression(0, id("a"), id("b", false)), id("c", false));
  // The left part is nested deepest, so the text grows from a to a.b to a.b.c.
  EXPECT_EQ(getDottedName(*abc), "a.b.c");
  EXPECT_TRUE(isDottedName(abc.get()));

  auto computed = creator().createMemberExpression(2, id("a"), id("b"));
  EXPECT_FALSE(isDottedName(computed.get()));
  // Written as a try block because the message is checked too, which EXPECT_THROW does not do.
  // FAIL covers the case where nothing is thrown.
  try {
    getDottedName(*computed);
    FAIL() << "expected internal error 1";
  } catch (const std::runtime_error& error) {
    // rfind with position 0 can only match at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(std::string(error.what()).rfind("Internal Error 1: ", 0), 0u) << error.what();
  }

  auto thisX = creator().createMemberExpression(0, creator().createThisExpression(), id("x", false));
  // getExpressionFqn accepts this as the first part, getDottedName throws for it, and a number is
  // refused even by the more lenient of the two.
  EXPECT_EQ(getExpressionFqn(*thisX), "this.x");
  EXPECT_THROW(getDottedName(*thisX), std::runtime_error);
  EXPECT_THROW(getExpressionFqn(*number("1")), std::runtime_error);
}

TEST(QueriesTest, QualifiedNameParts) {
  // The prefix ends before the last dot, not the first: a.b.c gives a.b. A name without a dot has
  // an empty prefix and is its own last part.
  EXPECT_EQ(fqnPrefix("a.b.c"), "a.b");
  EXPECT_EQ(fqnPrefix("abc"), "");
  EXPECT_EQ(fqnLastPart("abc"), "abc");
  EXPECT_EQ(fqnLastPart("a.b.c"), "c");
  EXPECT_EQ(fqnFirstPart("a.b.c"), "a");
  EXPECT_FALSE(isQualifiedBy("a", "a.b"));
  EXPECT_TRUE(isQualifiedBy("a", "a.bc"));
  EXPECT_FALSE(isQualifiedBy("a", "ab.cd"));
  EXPECT_TRUE(isQualifiedName("a.b"));
}

TEST(QueriesTest, IntegerLiteralValuesAreChecked) {
  auto negative = creator().createUnaryExpression(UnaryExpression::Minus, number("5"));
  auto positive = creator().createUnaryExpression(UnaryExpression::Plus, number("5"));
  // The sign is a separate unary node around the literal and is applied to its value, giving -5
  // and 5.
  EXPECT_EQ(getIntegerLiteralValue(*negative), -5);
  EXPECT_EQ(getIntegerLiteralValue(*positive), 5);
  EXPECT_EQ(getIntegerLiteralValue(*number("9223372036854775807")), INT64_MAX);
  // One more than INT64_MAX gives no value at all instead of wrapping round to a negative number.
  // Text that is no number and nodes that are no literal give none as well.
  EXPECT_FALSE(getIntegerLiteralValue(*number("9223372036854775808")).has_value());
  EXPECT_FALSE(getIntegerLiteralValue(*number("abc")).has_value());
  EXPECT_FALSE(getIntegerLiteralValue(*id("x")).has_value());
  EXPECT_TRUE(isSignedPlainNumericLiteral(negative.get()));
}

TEST(QueriesTest, ConstructorDelegation) {
  auto delegating = creator().createConstructorDeclaration(
      {}, creator().createBlockStatement(
              listOf<Statement>(exprStatement(creator().createCallExpression(creator().createSuperExpression(), {})))));
  // The super call is the first statement of the body, so the index is 0.
  EXPECT_EQ(getConstructorDelegationCallIndex(*delegating), 0);
  auto second = creator().createConstructorDeclaration(
      {}, creator().createBlockStatement(
              listOf<Statement>(creator().createEmptyStatement(),
                                exprStatement(creator().createCallExpression(creator().createThisExpression(), {})))));
  // The this call comes second, after an empty statement, and is not counted: delegation is
  // recognised only at the start of the body, and -1 means there is none.
  EXPECT_EQ(getConstructorDelegationCallIndex(*second), -1);
  // A constructor may have a null body, which the query must handle before looking for a first
  // statement.
  auto bodiless = creator().createConstructorDeclaration({}, nullptr);
  EXPECT_EQ(getConstructorDelegationCall(*bodiless), nullptr);
}

TEST(QueriesTest, MembersModifiersAndModules) {
  auto fieldStatement = variable("count", typeNamed("int", true));
  // Both member pointers are taken before the class takes over the statements.
  VariableDeclarator* field = fieldStatement->declaration->declarations[0].get();
  auto method = creator().createFunctionDeclaration(typeNamed("void", true), id("m", false), {}, nullptr, nullptr);
  FunctionDeclaration* methodNode = method.get();
  // Modifiers wrap the member from the outside in: public holds static, and static holds the
  // field's statement. Queries on the field therefore have to go up through both wrappers.
  auto klass = creator().createClassDeclaration(
      id("C", false),
      listOf<Statement>(
          creator().createStatementModifier(
              PublicModifier, creator().createStatementModifier(StaticModifier, std::move(fieldStatement))),
          std::move(method)),
      {}, nullptr);
  auto module = creator().createModuleDeclaration(false, id("M", false), listOf<Statement>(std::move(klass)));

  EXPECT_TRUE(isFieldDeclarator(field));
  // Starts at the declarator, so the static wrapper is found only above its declaration and
  // statement.
  EXPECT_TRUE(isStaticFieldDeclarator(field));
  EXPECT_TRUE(isClassMemberDeclaration(field));
  EXPECT_TRUE(isNonStaticMethod(methodNode));
  EXPECT_TRUE(isInSameClass(field, methodNode));
  EXPECT_FALSE(isInModuleDeclarationContext(field)) << "a class stands between the field and the module";
  EXPECT_TRUE(isEnclosingClassInModule(methodNode));
  // The loose identifier has no module while the field has one, so they differ. Two loose nodes,
  // as in the next check, count as being in the same module because neither has any.
  EXPECT_FALSE(isInSameModule(field, id("outside").get()));
  EXPECT_TRUE(isInSameModule(id("a").get(), id("b").get()));

  ModifiersResolver resolver;
  // From the declarator the first parent is the declaration and the second is the statement, the
  // node that the modifiers wrap.
  Node* statement = field->parent->parent;
  EXPECT_TRUE(isStaticClassMember(statement, resolver));
  EXPECT_FALSE(isStaticClassMember(methodNode, resolver));

  auto file = std::make_shared<std::string>("m.kelv");
  auto* staticModifier = static_cast<StatementModifier*>(statement->parent);
  auto* publicModifier = static_cast<StatementModifier*>(staticModifier->parent);
  // Each layer gets its own start column on one line, public 2, static 10 and statement 20, so the
  // column returned tells which layer was chosen.
  statement->location = at(3, 20, file);
  staticModifier->location = at(3, 10, file);
  publicModifier->location = at(3, 2, file);
  EXPECT_EQ(locationOfModifier(statement, StaticModifier).startColumn, 10u);
  field->location = at(3, 24, file);
  // The same column 10 is found from the declarator, which starts at 24 and lies two levels
  // further in than the statement.
  EXPECT_EQ(locationOfModifierOrNode(field, StaticModifier).startColumn, 10u);
  // Spanning all modifiers begins at the outermost one, public, at column 2.
  EXPECT_EQ(locationSpanningModifiers(statement).startColumn, 2u);
  EXPECT_EQ(locationOfOutermostModifier(statement).startColumn, 2u);
  // The location starts at the modifier, yet its end, 21, lies past the statement's start at 20,
  // so it covers more than the keyword.
  EXPECT_EQ(locationOfModifier(statement, StaticModifier).endColumn, 21u);
  // The field has no final modifier, so the statement's own start is kept.
  EXPECT_EQ(locationWithModifiers(statement, {FinalModifier}).startColumn, 20u);
  EXPECT_TRUE(hasNoLocation(*methodNode));
  EXPECT_FALSE(hasNoLocation(*statement));
}

TEST(QueriesTest, SymbolCategoriesAndEnclosingDeclarations) {
  auto super = creator().createSuperExpression();
  global_annotation::setSymbol(*super, std::make_shared<symbol_table::Symbol>(symbol_table::ClassKind, "C", nullptr));
  // With a class symbol attached, the two queries still differ for a super expression: the first
  // answers 0, the second 1. They cannot be exchanged for one another.
  EXPECT_EQ(symbolCategoryOf(*super), 0u);
  EXPECT_EQ(symbolCategoryOfNode(*super), 1u);

  auto fieldStatement = variable("x", typeNamed("int", true));
  VariableDeclarator* field = fieldStatement->declaration->declarations[0].get();
  auto klass =
      creator().createClassDeclaration(id("C", false), listOf<Statement>(std::move(fieldStatement)), {}, nullptr);
  ClassDeclaration* klassNode = klass.get();
  auto module = creator().createModuleDeclaration(false, id("M", false), listOf<Statement>(std::move(klass)));

  // Each symbol takes a pointer to its node, so the tree has to exist first; afterwards each node
  // is given its symbol, which closes the link in both directions.
  auto moduleSymbol = std::make_shared<symbol_table::Symbol>(symbol_table::ModuleKind, "M", module.get());
  auto classSymbol = std::make_shared<symbol_table::Symbol>(symbol_table::ClassKind, "M.C", klassNode);
  auto fieldSymbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, "M.C.x", field);
  module->symbol = moduleSymbol;
  klassNode->symbol = classSymbol;
  field->symbol = fieldSymbol;
  // The module is recorded as its own module info.
  annotation::setModuleInfoValue(*module, module.get());

  auto chain = collectEnclosingDeclarations(fieldSymbol);
  ASSERT_EQ(chain.size(), 3u);
  // The chain runs from the outermost declaration inwards and ends with the symbol it was asked
  // about: M, M.C, M.C.x.
  EXPECT_EQ(chain[0], moduleSymbol);
  EXPECT_EQ(chain[1], classSymbol);
  EXPECT_EQ(chain[2], fieldSymbol);
  EXPECT_EQ(DeclIdGetter::getDeclId(*klassNode), classSymbol);
  // A property that was given no symbol yields null, not an error.
  EXPECT_EQ(DeclIdGetter::getDeclId(*creator().createProperty("init", id("k", false), id("v"))), nullptr);
}

}  // namespace
}  // namespace kelv::parser

namespace kelv::parser {
namespace {

// The kind-table answers must be the casts' for every node class.
TEST(QueriesTest, CategoryAndMixinTestsByKindAgreeWithCasts) {
// dynamic_cast follows the real inheritance and serves as the reference. If a class gains or loses
// the Named or Symboled base and the table is not updated, the failure names that class. Comparing
// the pointers also checks that the lookup reaches the right base part inside the node.
#define KELV_CHECK_KIND(Name, number, Category)                                         \
  {                                                                                     \
    auto node = std::make_unique<Name>();                                               \
    Node* base = node.get();                                                            \
    EXPECT_EQ(isExpression(base), dynamic_cast<Expression*>(base) != nullptr) << #Name; \
    EXPECT_EQ(asNamed(base), dynamic_cast<Named*>(base)) << #Name;                      \
    EXPECT_EQ(asSymboled(base), dynamic_cast<Symboled*>(base)) << #Name;                \
  }
  KELV_NODE_KINDS(KELV_CHECK_KIND)
#undef KELV_CHECK_KIND
  EXPECT_FALSE(isExpression(nullptr));
  // Null must be answered before any kind is read from the node.
  EXPECT_EQ(asNamed(nullptr), nullptr);
  EXPECT_EQ(asSymboled(nullptr), nullptr);
}

}  // namespace
}  // namespace kelv::parser
