/*
 * Checks the helper functions that lowering passes use to build and rewrite typed trees. The
 * fixture compiles one sample program per test, and the tests fetch declarations or loops from it,
 * call a `TransformationHelper` method, and compare the printed result. Text alone misses much of
 * what later passes rely on, so many tests also check type annotations, symbols and parent links.
 * Several table-driven tests repeat and interleave their inputs to show that an answer does not
 * depend on the calls before it.
 */
#include "frontend/lower/kit/tree_building.h"

#include <gtest/gtest.h>

#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Tests depend on details of this source. W has two constructors so that picking one by argument
// type matters, and D has an explicit super call to insert after. The statements of `loops` stand
// in the order for, while, do, and the loop rewrites use those positions, 0 for the for and 2 for
// the do, as indexes.
const char* kProgram =
    "class C {\n"
    "  int f;\n"
    "  C(int a) { }\n"
    "  void m() { }\n"
    "}\n"
    "class D : C {\n"
    "  D() { super(1); }\n"
    "}\n"
    "class W {\n"
    "  W(int a) { }\n"
    "  W(string s) { }\n"
    "}\n"
    "int x = 1;\n"
    "int? n = null;\n"
    "external e;\n"
    "void loops() {\n"
    "  for (int i = 0; i < 3; i++) { x = i; }\n"
    "  while (x < 3) { x++; }\n"
    "  do { x++; } while (x < 5);\n"
    "}\n";

class TreeBuildingTest : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so tests can use the pointers without
  // checking them. The first top-level statement supplies the scope for the nodes that tests
  // create.
  void SetUp() override {
    run = typedRun(kProgram);
    ASSERT_TRUE(run);
    helper = run->helper.get();
    nodes = &helper->nodeCreator();
    scope = run->main().body.front()->scope;
  }

  // Searches the whole program in pre-order, so locals of functions are found too and the first
  // declarator with the name wins. The result is null when there is none.
  std::shared_ptr<symbol_table::Symbol> variable(const std::string& name) {
    auto found = collect(run->main(), [&](parser::Node& node) {
      auto* declarator = parser::nodeAs<parser::VariableDeclarator>(&node);
      return declarator && declarator->getSymbol()->name == name;
    });
    return found.empty() ? nullptr : static_cast<parser::VariableDeclarator*>(found.front())->getSymbol();
  }

  // Builds a new node on each call, because the helper methods take ownership of the expression
  // they are given and a node has a single parent.
  std::unique_ptr<parser::Expression> reference(const std::string& name) {
    return nodes->createSymbolIdentifier(variable(name), scope);
  }

  // The external type stands in for a declaration, so any name can be called without being present
  // in the sample program.
  std::unique_ptr<parser::Statement> call(const std::string& name) {
    return nodes->createExpressionStatement(nodes->createCallExpression(
        nodes->createIdentifier(name, true, scope, KelvType::externalType()), {}, KelvType::externalType()));
  }

  // The name has to be that of a class in the sample program, since neither the lookup nor the
  // cast is checked.
  KelvType classType(const std::string& name) {
    return TypeCreator::typeOfStruct(
        static_cast<parser::ClassDeclaration*>(declarationNamed(run->main(), name))->getSymbol());
  }

  // Gives the first node of the kind inside `loops`, still owned by the program, so a rewrite
  // through it changes the program in place. Null when there is none.
  parser::Node* inLoops(NodeKind kind) {
    auto found = ofKind(*declarationNamed(run->main(), "loops"), kind);
    return found.empty() ? nullptr : found.front();
  }

  // Owns the tree, symbols and helper; the two raw pointers below point into it and are valid as
  // long as it is.
  std::unique_ptr<LoweringRun> run;
  TransformationHelper* helper = nullptr;
  TypedNodeCreator* nodes = nullptr;
  std::weak_ptr<symbol_table::Scope> scope;
};

// Nullability is decided before the underlying type: `int?` gives null although a plain number
// type gives 0.
TEST_F(TreeBuildingTest, DefaultValuesFollowTheType) {
  struct Case {
    KelvType type;
    const char* value;
  };
  const Case cases[] = {
      {TypeCreator::makeNullable(KelvType::intType()), "null"},
      {KelvType::stringType(), "''"},
      {KelvType::externalArrayType(), "[]"},
      {TypeCreator::makeArray(KelvType::intType(), 1, NoVariance), "[]"},
      {KelvType::voidType(), "undefined"},
      {KelvType::externalType(), "undefined"},
      {KelvType::doubleType(), "0"},
      {KelvType::unsignedShortType(), "0"},
      {KelvType::boolType(), "false"},
      {classType("C"), "null"},
  };
  for (const Case& c : cases) {
    auto value = helper->createDefaultValue(c.type, scope);
    EXPECT_EQ(text(value.get()), c.value) << c.type.toString();
  }
  // The printed 0 is the same for the number types tested, so the annotation is what shows that
  // the requested double was kept.
  auto zero = helper->createDefaultValue(KelvType::doubleType(), scope);
  EXPECT_EQ(global_annotation::getTypeOrNone(*zero), KelvType::doubleType());
}

// The variable is an int throughout, so the operator follows the type passed in, not the operand.
// A type that may be both null and undefined gets the loose comparison, which matches either value
// in JavaScript semantics; a type with one of them gets the strict comparison with that value.
TEST_F(TreeBuildingTest, EmptyValueTestsFollowTheOptionalKind) {
  const KelvType both = TypeCreator::makeExistent(TypeCreator::makeNullable(KelvType::intType()));
  EXPECT_EQ(text(helper->createEmptyValueTest(both, reference("x")).get()), "x == null");
  EXPECT_EQ(text(helper->createEmptyValueTest(TypeCreator::makeNullable(KelvType::intType()), reference("x")).get()),
            "x === null");
  EXPECT_EQ(text(helper->createEmptyValueTest(TypeCreator::makeExistent(KelvType::intType()), reference("x")).get()),
            "x === undefined");
  // The leading true selects the negated operator: != here, and !== for the strict undefined test
  // further down.
  auto test = helper->createEqualityTest(true, reference("x"));
  EXPECT_EQ(text(test.get()), "x != null");
  EXPECT_EQ(global_annotation::getTypeOrNone(*test), KelvType::boolType());
  EXPECT_EQ(text(helper->createStrictUndefinedTest(true, reference("x")).get()), "x !== undefined");
  EXPECT_EQ(text(helper->createDoubleNegation(reference("x")).get()), "!!x");
}

// A class type gives a boolean-typed instanceof expression. For int there is no such test, and the
// result prints as undefined.
TEST_F(TreeBuildingTest, InstanceOfTestsNeedAClassOrAGenericParameter) {
  auto test = helper->createInstanceOfTest(reference("x"), classType("C"));
  EXPECT_EQ(text(test.get()), "x instanceof C");
  EXPECT_EQ(global_annotation::getTypeOrNone(*test), KelvType::boolType());
  EXPECT_EQ(text(helper->createInstanceOfTest(reference("x"), KelvType::intType()).get()), "undefined");
}

// The cast is a call whose return type is the target and whose parameter type is that of the
// value. Both the call and its callee carry the directive mark, and the two are checked
// separately.
TEST_F(TreeBuildingTest, UnsafeCastsAreMarkedDirectiveCalls) {
  auto cast = helper->createUnsafeCast(reference("x"), KelvType::stringType());
  EXPECT_EQ(text(cast.get()), "unsafe_cast<...>(x)");
  EXPECT_EQ(global_annotation::getTypeOrNone(*cast), KelvType::stringType());
  EXPECT_TRUE(annotation::isUnsafeCast(*cast));
  EXPECT_TRUE(annotation::isDirectiveNode(*cast));
  EXPECT_TRUE(annotation::isDirectiveNode(*cast->callee));
  const KelvType calleeType = global_annotation::getTypeOrNone(*cast->callee);
  ASSERT_EQ(calleeType.getTag(), KelvType::Callable);
  EXPECT_EQ((*calleeType.getParameterTypes(1))[0], KelvType::intType());
}

// Boxing asks the same pairs again and again, in any order: each call gets the constructor
// of its own class and argument type.
TEST_F(TreeBuildingTest, ConstructorCallsTakeTheConstructorOfTheirPair) {
  // The argument type is given apart from the variable and decides the overload. The rows with n,
  // declared as `int?`, pass string and so expect W(string).
  struct Case {
    const char* className;
    const char* variable;
    KelvType argumentType;
  };
  // The rows repeat a pair at once, switch the argument type, switch the class and come back. An
  // answer kept from an earlier call would show up as a wrong type in a later row.
  const Case cases[] = {
      {"W", "x", KelvType::intType()},    {"W", "x", KelvType::intType()}, {"W", "n", KelvType::stringType()},
      {"W", "x", KelvType::intType()},    {"C", "x", KelvType::intType()}, {"W", "n", KelvType::stringType()},
      {"W", "n", KelvType::stringType()}, {"C", "x", KelvType::intType()},
  };
  for (const Case& c : cases) {
    const KelvType type = classType(c.className);
    auto call = helper->createConstructorCall(reference(c.variable), c.argumentType, type);
    const std::string what = std::string(c.className) + " of " + c.argumentType.toString();
    EXPECT_EQ(text(call.get()), std::string("new <this>(") + c.variable + ")") << what;
    // The printed text names no class, being `new <this>(x)` for both W and C. The type of the
    // call, the parameter type of the callee and the constructor symbol tell them apart.
    EXPECT_EQ(global_annotation::getTypeOrNone(*call), type) << what;
    const KelvType calleeType = global_annotation::getTypeOrNone(*call->callee);
    ASSERT_EQ(calleeType.getTag(), KelvType::Callable) << what;
    EXPECT_EQ((*calleeType.getParameterTypes(1))[0], c.argumentType) << what;
    const auto constructor = global_annotation::getSymbol(*call->callee);
    ASSERT_TRUE(constructor) << what;
    EXPECT_EQ(TypeCreator::typeOfSymbolPtr(constructor), calleeType) << what;
  }
}

// Boxing keeps the answer for the value type boxed last: in any order, each value gets the
// wrapper of its own type (or the one given), built by the constructor taking its primitive.
TEST_F(TreeBuildingTest, BoxedValuesTakeTheWrapperOfTheirOwnType) {
  // Wrapper classes come from the standard library, so this test compiles its own program with the
  // library instead of using the fixture's run, and is skipped when no run results.
  auto boxing = typedRun("int i = 1;\nstring s = 'a';\ndouble d = 1.5;\nbool b = true;\n", true);
  if (!boxing) GTEST_SKIP() << "no embedded library";
  PrimitiveWrapperMapper& wrappers = boxing->helper->wrapperMapper();
  TypedNodeCreator& made = boxing->helper->nodeCreator();
  const auto scopeOfMain = boxing->main().body.front()->scope;
  // Looks the name up in the program compiled here. The fixture's `variable` would search the
  // other run, whose symbols belong to a different compilation.
  auto valueOf = [&](const std::string& name) {
    auto found = collect(boxing->main(), [&](parser::Node& node) {
      auto* declarator = parser::nodeAs<parser::VariableDeclarator>(&node);
      return declarator && declarator->getSymbol()->name == name;
    });
    EXPECT_FALSE(found.empty()) << name;
    return made.createSymbolIdentifier(static_cast<parser::VariableDeclarator*>(found.front())->getSymbol(),
                                       scopeOfMain);
  };
  const KelvType intWrapper = wrappers.wrapType(KelvType::intType());
  struct Case {
    const char* variable;
    KelvType given;  // none: the wrapper of the value's type
  };
  // An explicit wrapper must not stick: d is boxed with the int wrapper and then without one, and
  // the second time it has to get the wrapper of double again.
  const Case cases[] = {{"i", KelvType()}, {"i", KelvType()}, {"s", KelvType()}, {"i", KelvType()}, {"d", KelvType()},
                        {"d", intWrapper}, {"d", KelvType()}, {"b", KelvType()}, {"s", KelvType()}};
  for (const Case& c : cases) {
    auto value = valueOf(c.variable);
    // Read before the value is moved into `boxPrimitive`, after which the pointer is null.
    const KelvType valueType = global_annotation::getTypeOrNone(*value);
    const KelvType wrapper = c.given.isNone() ? wrappers.wrapType(valueType) : c.given;
    ASSERT_FALSE(wrapper.isNone()) << c.variable;
    auto boxed = boxing->helper->boxPrimitive(std::move(value), c.given);
    const std::string what = std::string(c.variable) + " as " + wrapper.toString();
    EXPECT_EQ(global_annotation::getTypeOrNone(*boxed), wrapper) << what;
    const KelvType calleeType = global_annotation::getTypeOrNone(*boxed->callee);
    ASSERT_EQ(calleeType.getTag(), KelvType::Callable) << what;
    // The constructor parameter follows the chosen wrapper, not the value. For d with the int
    // wrapper, the expected parameter type is int although the value is a double.
    EXPECT_EQ((*calleeType.getParameterTypes(1))[0], wrappers.unwrapType(wrapper)) << what;
  }
}

// Casts share their callee types: each must still be the one of its own target and source.
TEST_F(TreeBuildingTest, UnsafeCastCalleesFollowTargetAndSource) {
  // `source` is an expectation, not an input: the helper receives just the reference and the
  // target, and has to take the source type from the reference.
  struct Case {
    const char* variable;
    KelvType source;
    KelvType target;
  };
  // Rows share a target with different sources (x and e to string) and a source with different
  // targets (x to string and to double). Earlier pairs return later, so a callee type looked up by
  // just one of the two would fail.
  const Case cases[] = {
      {"x", KelvType::intType(), KelvType::stringType()},
      {"e", KelvType::externalType(), KelvType::stringType()},
      {"x", KelvType::intType(), KelvType::doubleType()},
      {"x", KelvType::intType(), KelvType::stringType()},
      {"e", KelvType::externalType(), classType("C")},
      {"n", TypeCreator::makeNullable(KelvType::intType()), KelvType::intType()},
      {"e", KelvType::externalType(), KelvType::stringType()},
  };
  for (const Case& c : cases) {
    auto cast = helper->createUnsafeCast(reference(c.variable), c.target);
    const KelvType calleeType = global_annotation::getTypeOrNone(*cast->callee);
    ASSERT_EQ(calleeType.getTag(), KelvType::Callable) << c.variable << " to " << c.target.toString();
    EXPECT_EQ(calleeType.getReturnType(), c.target) << c.variable << " to " << c.target.toString();
    EXPECT_EQ((*calleeType.getParameterTypes(1))[0], c.source) << c.variable << " to " << c.target.toString();
    EXPECT_EQ(global_annotation::getTypeOrNone(*cast), c.target);
  }
}

// These helpers take the slot that owns the expression and refill it, so the holder stays the same
// object. The new expression must point back to that holder, or later walks up the tree would go
// wrong.
TEST_F(TreeBuildingTest, InPlaceRewritesKeepTheParent) {
  auto statement = nodes->createExpressionStatement(reference("x"));
  helper->replaceWithNotNullTest(statement->expression);
  EXPECT_EQ(text(statement.get()), "x != null;");
  EXPECT_EQ(statement->expression->parent, statement.get());

  auto holder = nodes->createExpressionStatement(
      nodes->createBinaryExpression(parser::BinaryExpression::Add, reference("x"), reference("x")));
  auto& sum = static_cast<parser::BinaryExpression&>(*holder->expression);
  // The helper returns the declaration of the temporary without placing it. A caller has to insert
  // it ahead of the statement that now reads the temporary.
  auto temp = helper->storeInTemp(sum.left);
  EXPECT_EQ(normalized(text(temp.get()) + " " + text(holder.get())), "var $1 = x; $1 + x;");
  EXPECT_EQ(sum.left->parent, &sum);
  // The replacement must refer to the very symbol that the returned declaration introduces and
  // keep the type of the expression it replaced, here int.
  EXPECT_EQ(global_annotation::getSymbol(*sum.left), temp->declaration->declarations.front()->getSymbol());
  EXPECT_EQ(global_annotation::getTypeOrNone(*sum.left), KelvType::intType());
}

// The slot takes over a new block that holds the prepended statement followed by the old one, and
// both must name that block as parent.
TEST_F(TreeBuildingTest, PrependingToALoneStatementWrapsItInABlock) {
  std::unique_ptr<parser::Statement> slot = call("s");
  helper->prependToBlock(slot, TreeBuilding::makeStatementList(call("first")));
  EXPECT_EQ(text(slot.get()), "{ first(); s(); }");
  auto& block = static_cast<parser::BlockStatement&>(*slot);
  for (auto& statement : block.body) EXPECT_EQ(statement->parent, &block);
  // A block stays the same block.
  parser::BlockStatement* same = &helper->ensureBlock(slot);
  // Calling `ensureBlock` on a slot that already holds a block must not wrap it again, so pointers
  // to the block remain usable.
  EXPECT_EQ(same, &block);
}

// The returned statement depends on the variable's type: n, an `int?`, yields the text 'null',
// while x, a plain int, yields a return without a value.
TEST_F(TreeBuildingTest, NullTextReturnsNameTheMissingValue) {
  auto check = helper->createNullTextReturn(variable("n"), scope);
  EXPECT_EQ(text(check.get()), "if (n == null) { return 'null'; }");
  auto external = helper->createNullTextReturn(variable("x"), scope);
  EXPECT_EQ(text(external.get()), "if (x == null) { return; }");
}

TEST_F(TreeBuildingTest, InliningAFunctionExpressionKeepsItsStatements) {
  auto body = nodes->createBlockStatement({}, scope);
  body->body.push_back(call("a"));
  body->body.push_back(nodes->createReturnStatement(nullptr, scope, KelvType::voidType()));
  // The statements were pushed straight into the vector, so their parent links are set by hand to
  // give the helper a well-formed tree.
  for (auto& statement : body->body) statement->parent = body.get();
  auto function = nodes->createFunctionExpression(KelvType::voidFunctionType(), std::move(body), scope);
  auto holder = nodes->createExpressionStatement(nodes->createCallExpression(std::move(function), {}));
  // Receives the statements of the function body, which the caller then has to place. The closing
  // return is dropped, since in the caller's body it would leave the surrounding function, and the
  // call itself becomes undefined.
  TreeBuilding::StatementList statements;
  helper->inlineFunctionBody(holder->expression, statements);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_EQ(text(statements.front().get()), "a();");
  EXPECT_EQ(text(holder.get()), "undefined;");
  EXPECT_EQ(holder->expression->parent, holder.get());
}

// The length is read once into a second loop variable, and the body starts by storing the current
// element. `body` and `element` refer to parts of the tree that `loop.loop` owns. The variable x
// is an int, which is enough here because just the shape is compared.
TEST_F(TreeBuildingTest, IndexLoopsWalkAnArray) {
  IndexLoop loop = helper->createIndexLoop(variable("x"), scope);
  EXPECT_EQ(normalized(text(loop.loop.get())), "for (var $1 = 0, $2 = x.length; $1 < $2; ++$1) { var $3 = x[$1]; }");
  EXPECT_EQ(loop.body, loop.loop->body.get());
  EXPECT_EQ(
      loop.element,
      static_cast<parser::VariableStatement&>(*loop.body->body.front()).declaration->declarations.front()->getSymbol());
}

// The statements have to run before each evaluation of the condition, so the loop becomes endless
// and its condition turns into a break at the top of the body. A continue in the old body would
// still reach t() and the test.
TEST_F(TreeBuildingTest, WhileConditionsThatNeedStatementsMoveIntoTheBody) {
  auto& loop = static_cast<parser::WhileStatement&>(*inLoops(NodeKind::WhileStatement));
  helper->rewriteWhileCondition(loop, TreeBuilding::makeStatementList(call("t")));
  EXPECT_EQ(text(&loop), "while (true) { t(); if (!x < 3) { break; } x++; }");
}

// A do loop runs its body once before testing. The flag starts as false, so the first pass skips
// t() and the exit test, then sets the flag so that later passes run them. Keeping the test at the
// top means that a continue in the body cannot jump over it.
TEST_F(TreeBuildingTest, DoWhileConditionsRunFromTheSecondIteration) {
  auto& loop = static_cast<parser::DoWhileStatement&>(*inLoops(NodeKind::DoWhileStatement));
  auto& block = static_cast<parser::BlockStatement&>(*loop.parent);
  std::size_t index = 2;
  ASSERT_EQ(block.body[index].get(), &loop);
  helper->rewriteDoWhileCondition(loop, TreeBuilding::makeStatementList(call("t")), block.body, index);
  // The flag's declaration is inserted at position 2, which pushes the loop to 3. The index moves
  // along so that it still denotes the loop for a caller walking the block.
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(normalized(text(block.body[2].get()) + " " + text(block.body[3].get())),
            "var $1 = false; do { if ($1) { t(); if (!x < 5) { break; } } $1 = true; x++; } while (true);");
  EXPECT_EQ(block.body[2]->parent, &block);
}

// With no statements for the condition and u() for the update, the update moves into the body
// behind a flag. In the first pass i stays 0 and u() is skipped; the second pass runs u() and i++
// before testing the condition with i as 1. The flag is declared before the loop, so the index
// goes from 0 to 1.
TEST_F(TreeBuildingTest, ForConditionsWithUpdateStatementsGuardTheUpdate) {
  auto& loop = static_cast<parser::ForStatement&>(*inLoops(NodeKind::ForStatement));
  auto& block = static_cast<parser::BlockStatement&>(*loop.parent);
  std::size_t index = 0;
  helper->rewriteForCondition(loop, {}, TreeBuilding::makeStatementList(call("u")), block.body, index);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(normalized(text(block.body[0].get()) + " " + text(block.body[1].get())),
            "var $1 = false; for (var i = 0; true; ) { if ($1) { u(); i++; } $1 = true; if (!i < 3) { break; } "
            "x = i; }");

  // Nothing to move: the loop stays as it is.
  auto& second = static_cast<parser::WhileStatement&>(*inLoops(NodeKind::WhileStatement));
  const std::string before = text(&second);
  EXPECT_EQ(before, "while (x < 3) { x++; }");
}

TEST_F(TreeBuildingTest, ConstructorParametersAndMemberInitializationsGoToTheHead) {
  // Constructors are looked up as the class name followed by `.<this>`. D's constructor has no
  // parameters of its own, so the two added ones are at 0 and 1.
  auto& constructor = static_cast<parser::ConstructorDeclaration&>(*declarationNamed(run->main(), "D.<this>"));
  const KelvType before = global_annotation::getTypeOrNone(constructor);
  std::shared_ptr<symbol_table::Symbol> first;
  std::shared_ptr<symbol_table::Symbol> last;
  // The last argument chooses the end (true) or the front (false) of the list, and the first one
  // receives the new parameter's symbol.
  helper->addConstructorParameter(first, constructor, KelvType::intType(), false);
  helper->addConstructorParameter(last, constructor, KelvType::intType(), true);
  ASSERT_EQ(constructor.params.size(), 2u);
  EXPECT_EQ(getParameterSymbol(constructor.params[0].get()), first);
  EXPECT_EQ(getParameterSymbol(constructor.params[1].get()), last);
  EXPECT_EQ(constructor.params[0]->parent, &constructor);
  const KelvType after = global_annotation::getTypeOrNone(constructor);
  ASSERT_EQ(after.getParameterCount(), 2u);
  // The function type lists the added parameter as external although int was requested for the
  // parameter itself. The constructor's type from before the additions is kept as its return type
  // annotation.
  EXPECT_TRUE((*after.getParameterTypes(2))[0].isExternal());
  EXPECT_EQ(annotation::getFunctionReturnType(constructor), before);

  auto classSymbol = static_cast<parser::ClassDeclaration*>(declarationNamed(run->main(), "C"))->getSymbol();
  auto field = static_cast<symbol_table::MemberedSymbol*>(classSymbol.get())->findMember("f");
  ASSERT_TRUE(field);
  // Initializations go after super(1), since the base constructor has to run before `this` is
  // used, and stay in the order of the calls. Three statements are in the body at the end, while
  // the head count is 2, as many as were inserted.
  helper->insertMemberInitialization(constructor, field, first);
  helper->insertMemberInitialization(constructor, field, last);
  ASSERT_EQ(constructor.body->body.size(), 3u);
  EXPECT_EQ(normalized(text(constructor.body.get())), "{ super(1); this.f = $1; this.f = $2; }");
  EXPECT_EQ(helper->constructorHeadCount(constructor), 2u);
}

// Several parameters added in a row give the function the type and parameters that adding
// them one at a time gives; the function is retyped once.
TEST_F(TreeBuildingTest, ParameterBatchesMatchAddingOneAtATime) {
  struct Case {
    const char* function;
    bool atEnd;
    std::size_t count;
  };
  const Case cases[] = {
      {"C.<this>", false, 3}, {"C.<this>", true, 2}, {"C.m", false, 2}, {"C.m", true, 1}, {"C.<this>", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + (c.atEnd ? " at end " : " in front ") + std::to_string(c.count));
    // Each case compiles the program anew, because adding parameters changes the declaration and
    // would alter the original count for the next case.
    auto local = typedRun(kProgram);
    ASSERT_TRUE(local);
    parser::Node& function = *declarationNamed(local->main(), c.function);
    const KelvType before = global_annotation::getTypeOrNone(function);
    ASSERT_EQ(before.getTag(), KelvType::Callable);
    const bool hadReturnType = annotation::hasFunctionReturnType(function);
    // A return type that was already recorded has to survive the batch. If there was none, the
    // function's type from before the batch is the one expected to be recorded.
    const KelvType returnTypeBefore = hadReturnType ? annotation::getFunctionReturnType(function) : before;
    const std::size_t originalCount = before.getParameterCount();

    auto batch = local->helper->beginAddingParameters(function, c.atEnd);
    std::vector<std::shared_ptr<symbol_table::Symbol>> added(c.count);
    KelvType expected = before;
    for (std::size_t i = 0; i < c.count; ++i) {
      local->helper->addBatchParameter(batch, added[i], KelvType::intType());
      ASSERT_TRUE(added[i]);
      // Builds the expected type one parameter at a time. At the end of `C(int a)` the positions
      // are 1 and then 2; in front, the position is 0 each time. The inserted type is external, as
      // with single additions, though the parameters are requested as int.
      expected =
          TypeCreator::withInsertedParameter(expected, KelvType::externalType(), c.atEnd ? originalCount + i : 0);
    }
    // The type is read after this call, which completes the batch; the symbols in `added` are
    // already set by then.
    local->helper->finishAddingParameters(batch);

    const KelvType after = global_annotation::getTypeOrNone(function);
    EXPECT_EQ(after, expected);
    ASSERT_EQ(after.getParameterCount(), originalCount + c.count);
    auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function);
    auto& parameters =
        constructor ? constructor->params : parser::nodeCast<parser::FunctionDeclaration>(function).params;
    ASSERT_EQ(parameters.size(), originalCount + c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      // In front, each goes before those added earlier; at the end, after them.
      const std::size_t index = c.atEnd ? originalCount + i : c.count - 1 - i;
      EXPECT_EQ(getParameterSymbol(parameters[index].get()), added[i]);
      EXPECT_EQ(parameters[index]->parent, &function);
    }
    // An empty batch must leave no trace: it may not record a return type that was not there
    // before.
    if (c.count == 0) {
      EXPECT_EQ(annotation::hasFunctionReturnType(function), hadReturnType);
    } else {
      EXPECT_EQ(annotation::getFunctionReturnType(function), returnTypeBefore);
    }
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
