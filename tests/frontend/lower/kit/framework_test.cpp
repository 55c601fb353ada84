// The typed node builder, the helper's internal declarations and constructor-head insertion.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "common/arena.h"
#include "common/atom.h"
#include "frontend/lower/kit/scope_updater.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/scope.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

namespace ga = global_annotation;
using parser::NodeKind;

// The default source only has to compile; what its callers need is the builder, helper and scopes
// that come with a run. The result is null when compilation fails, so it is asserted before use.
std::unique_ptr<LoweringRun> emptyRun(const std::string& source = "int x = 1;") { return typedRun(source); }

// There are 52 one-letter names, a to z and then A to Z, and 52 * 52 = 2704 two-letter ones. So
// number 2756 is the last pair, "<ZZ", and 2757 is the first name with three letters, which is why
// the loop stops there.
TEST(TypedNodeCreator, InternalNamesFollowTheShortNameSequence) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  // A fresh builder: set-up already drew names from the helper's, so count on a new one.
  TypedNodeCreator creator(run->stdlib(), run->modifiers, *run->typeUtils, *run->utils);
  std::vector<std::string> names;
  for (int i = 0; i < 2757; ++i) names.push_back(creator.makeInternalName());
  const std::vector<std::pair<int, std::string>> expected = {{1, "<a"},     {2, "<b"},     {3, "<c"},    {27, "<A"},
                                                             {52, "<Z"},    {53, "<aa"},   {104, "<aZ"}, {105, "<ba"},
                                                             {2756, "<ZZ"}, {2757, "<aaa"}};
  // The expected positions count from 1 and the vector from 0, hence the subtraction.
  for (const auto& [index, name] : expected) EXPECT_EQ(names[index - 1], name) << index;
}

// Names handed out by the builders themselves and asked for directly come from one sequence:
// two temporaries of one builder never share a name, and the type node beside each is "<FAKE>".
TEST(TypedNodeCreator, BuiltDeclarationsDrawFromTheOneNameSequence) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator creator(run->stdlib(), run->modifiers, *run->typeUtils, *run->utils);
  // The parameter and declarator builders enter their names into the scope they are given; a child
  // scope keeps these out of the program's own.
  auto scope = run->main().scope.lock()->createChildScope("");
  // The name drawn and the name of the type node made beside it ("" where there is none).
  struct Drawn {
    std::string name;
    std::string typeName;
  };
  // Describes a wrong node in words and does not fail by itself, so the later comparison with
  // "<FAKE>" shows what was found. The name alone is not enough: the type must also be marked as a
  // keyword.
  const auto typeNameOf = [](const parser::Type& type) -> std::string {
    const auto* named = parser::nodeAs<parser::IdentifierType>(&type);
    if (!named) return "not a named type";
    return named->keyword ? named->name.str() : "not a keyword";
  };
  // Each entry must draw exactly one name, as the expected list counts on it. The nodes built are
  // dropped when the lambda returns; only the copied texts in Drawn outlive it.
  const std::vector<std::pair<const char*, std::function<Drawn()>>> draws = {
      {"asked",
       [&] {
         return Drawn{creator.makeInternalName(), ""};
       }},
      {"statement",
       [&] {
         auto variable = creator.createVariableStatement(nullptr, KelvType::intType(), scope);
         auto& declaration = *variable.statement->declaration;
         return Drawn{declaration.declarations.front()->name->name.str(), typeNameOf(*declaration.type)};
       }},
      {"declarator",
       [&] {
         return Drawn{creator.createVariableDeclarator(nullptr, KelvType::intType(), scope)->name->name, ""};
       }},
      {"parameter",
       [&] {
         auto parameter = creator.createFormalParameter(KelvType::stringType(), false, scope);
         EXPECT_EQ(scope->find(parameter->name->name), parameter->symbol);
         return Drawn{parameter->name->name.str(), typeNameOf(*parameter->type)};
       }},
      {"temporary",
       [&] {
         auto temp = creator.createTempVariable(creator.createNumericLiteral(1, scope), KelvType::intType(), scope);
         auto& declaration = *temp.statement->declaration;
         return Drawn{declaration.declarations.front()->name->name.str(), typeNameOf(*declaration.type)};
       }},
  };
  // Two rounds of five draws use up these ten names. The statement builder, for instance, gets
  // "<b" in the first round and "<g" in the second, which shows that no builder keeps a counter of
  // its own.
  const std::vector<std::string> expected = {"<a", "<b", "<c", "<d", "<e", "<f", "<g", "<h", "<i", "<j"};
  std::size_t next = 0;
  for (int round = 0; round < 2; ++round) {
    for (const auto& [what, draw] : draws) {
      const Drawn drawn = draw();
      EXPECT_EQ(drawn.name, expected[next++]) << what;
      // An empty type name marks a draw that has no type node to look at, so the check is skipped
      // for it.
      if (!drawn.typeName.empty()) {
        EXPECT_EQ(drawn.typeName, "<FAKE>") << what;
      }
    }
  }
}

// Names drawn ahead come back, in order, to the next draws of whatever kind, and the draws
// after them go on with the sequence as if the names had been used when drawn.
TEST(TypedNodeCreator, NamesDrawnAheadAreHandedOutAgainInOrder) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator creator(run->stdlib(), run->modifiers, *run->typeUtils, *run->utils);
  auto scope = run->main().scope.lock()->createChildScope("");
  // Trace: "<a" and "<b" are drawn ahead, the next draw gives "<c", and after the replay the
  // parameter gets "<a" and the direct request "<b". The sequence then goes on with "<d", because
  // "<c" was already handed out.
  std::vector<std::string> ahead = creator.drawInternalNames(2);
  EXPECT_EQ(ahead, (std::vector<std::string>{"<a", "<b"}));
  EXPECT_EQ(creator.makeInternalName(), "<c");
  creator.replayInternalNames(ahead);
  EXPECT_TRUE(creator.replaying());
  // A parameter's name is an atom, a declaration's a text: both take the kept names.
  auto parameter = creator.createFormalParameter(KelvType::intType(), false, scope);
  EXPECT_EQ(parameter->name->name.str(), "<a");
  EXPECT_EQ(scope->find(parameter->name->name), parameter->symbol);
  EXPECT_EQ(creator.makeInternalName(), "<b");
  // Replaying ends as soon as the last kept name is taken, not at the draw after it.
  EXPECT_FALSE(creator.replaying());
  EXPECT_EQ(creator.makeInternalName(), "<d");
  // Asking for no names is allowed and gives an empty list.
  EXPECT_TRUE(creator.drawInternalNames(0).empty());
}

TEST(TypedNodeCreator, LiteralsCarryTextTypeAndScope) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator& creator = run->helper->nodeCreator();
  auto scope = run->main().scope.lock();

  auto zero = creator.createNumericLiteral(0, scope);
  ASSERT_EQ(zero->nodeKind(), NodeKind::NumericLiteral);
  EXPECT_EQ(static_cast<parser::NumericLiteral&>(*zero).value, "0");
  EXPECT_EQ(ga::getTypeOrNone(*zero), KelvType::intType());
  EXPECT_EQ(zero->scope.lock(), scope);

  // A negative value is made of two nodes, a minus over the literal 42, so code that expects a
  // NumericLiteral from this builder must allow for the unary form. Both nodes carry the int type.
  auto negative = creator.createNumericLiteral(-42, scope);
  ASSERT_EQ(negative->nodeKind(), NodeKind::UnaryExpression);
  auto& minus = static_cast<parser::UnaryExpression&>(*negative);
  EXPECT_EQ(minus.op, parser::UnaryExpression::Minus);
  EXPECT_EQ(static_cast<parser::NumericLiteral&>(*minus.argument).value, "42");
  EXPECT_EQ(ga::getTypeOrNone(*minus.argument), KelvType::intType());
  EXPECT_EQ(ga::getTypeOrNone(minus), KelvType::intType());

  // The most negative value has no positive counterpart in 64 bits; its magnitude is still written.
  auto lowest = creator.createNumericLiteral(std::numeric_limits<std::int64_t>::min(), scope);
  EXPECT_EQ(static_cast<parser::NumericLiteral&>(*static_cast<parser::UnaryExpression&>(*lowest).argument).value,
            "9223372036854775808");

  // `raw` is the spelling in single quotes and `value` the text itself. The apostrophe and the
  // line feed get a backslash form in `raw`, while the tab below is copied as it stands.
  auto text = creator.createStringLiteral("it's\n", scope);
  EXPECT_EQ(text->raw, "'it\\'s\\n'");
  EXPECT_EQ(text->value, "it's\n");
  EXPECT_EQ(creator.createStringLiteral("a\tb", scope)->raw, "'a\tb'");
  EXPECT_EQ(ga::getTypeOrNone(*text), KelvType::stringType());
}

// The texts of small numbers are kept between literals: one kept from an earlier atom table
// must not be handed out once another is current, whatever the value's sign or size.
TEST(TypedNodeCreator, NumericTextsBelongToTheCurrentAtomTable) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator creator(run->stdlib(), run->modifiers, *run->typeUtils, *run->utils);
  auto scope = run->main().scope.lock();
  // Looks below the minus of a negative value, so -24 is compared by the text "24". The reference
  // points into the literal, which must therefore stay alive while the atom is in use.
  const auto textOf = [](const parser::Expression& literal) -> const common::Atom& {
    const parser::Expression* node = &literal;
    if (const auto* unary = parser::nodeAs<parser::UnaryExpression>(node)) {
      node = unary->argument.get();
    }
    return static_cast<const parser::NumericLiteral&>(*node).value;
  };
  const std::vector<std::pair<std::int64_t, std::string>> cases = {{0, "0"}, {255, "255"}, {-24, "24"}, {256, "256"}};
  // The literals are thrown away at once: this round only gives the builder the chance to keep
  // their texts while the outer atom table is current.
  for (const auto& [value, text] : cases) creator.createNumericLiteral(value, scope);
  {
    // Another atom table is current until this block ends. The literals made inside are destroyed
    // within the loop, before `other` goes out of scope.
    common::ArenaScope other(std::make_shared<common::Arena>());
    for (const auto& [value, text] : cases) {
      auto literal = creator.createNumericLiteral(value, scope);
      const common::Atom& atom = textOf(*literal);
      EXPECT_EQ(atom, text) << value;
      // Equal text would not reveal a stale atom, since one from the earlier table is spelled the
      // same. The address of the table its record belongs to tells them apart.
      EXPECT_EQ(atom.record()->table, &common::AtomTable::current()) << value;
    }
  }
  // The way back is checked too: texts made under the inner table must not turn up now that the
  // outer one is current again.
  for (const auto& [value, text] : cases) {
    auto literal = creator.createNumericLiteral(value, scope);
    EXPECT_EQ(textOf(*literal), text) << value;
    EXPECT_EQ(textOf(*literal).record()->table, &common::AtomTable::current()) << value;
  }
}

// No type is passed in, so the operator alone decides with int operands: Equal gives bool, Add
// gives int and UnsignedRightShift gives unsigned int. Operand types are recorded for Add but not
// for Equal or BitAnd.
TEST(TypedNodeCreator, BinaryExpressionsGetTheirDefaultTypes) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator& creator = run->helper->nodeCreator();
  auto scope = run->main().scope.lock();
  auto equal = creator.createBinaryExpression(parser::BinaryExpression::Equal, creator.createNumericLiteral(1, scope),
                                              creator.createNumericLiteral(2, scope));
  EXPECT_EQ(ga::getTypeOrNone(*equal), KelvType::boolType());
  EXPECT_FALSE(annotation::getBinExprOperandTypes(*equal));
  auto sum = creator.createBinaryExpression(parser::BinaryExpression::Add, creator.createNumericLiteral(1, scope),
                                            creator.createNumericLiteral(2, scope));
  EXPECT_EQ(ga::getTypeOrNone(*sum), KelvType::intType());
  ASSERT_TRUE(annotation::getBinExprOperandTypes(*sum));
  EXPECT_EQ(annotation::getBinExprOperandTypes(*sum)->first, KelvType::intType());
  auto bits = creator.createBinaryExpression(parser::BinaryExpression::BitAnd, creator.createNumericLiteral(1, scope),
                                             creator.createNumericLiteral(2, scope));
  EXPECT_FALSE(annotation::getBinExprOperandTypes(*bits));
  auto shift =
      creator.createBinaryExpression(parser::BinaryExpression::UnsignedRightShift,
                                     creator.createNumericLiteral(1, scope), creator.createNumericLiteral(2, scope));
  EXPECT_EQ(ga::getTypeOrNone(*shift), KelvType::unsignedIntType());
  // Parent links are set by every builder.
  EXPECT_EQ(sum->left->parent, sum.get());
}

TEST(TypedNodeCreator, IfStatementsWrapLoneStatementsInBlocks) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator& creator = run->helper->nodeCreator();
  auto scope = run->main().scope.lock();
  // The consequent is a single expression statement, so the builder puts a block of one statement
  // around it. With no alternate passed, that side stays null.
  auto lone = creator.createIfStatement(creator.createBooleanLiteral(true, scope),
                                        creator.createExpressionStatement(creator.createNullLiteral(scope)));
  ASSERT_EQ(lone->consequent->nodeKind(), NodeKind::BlockStatement);
  EXPECT_EQ(static_cast<parser::BlockStatement&>(*lone->consequent).body.size(), 1u);
  EXPECT_FALSE(lone->alternate);
  auto block = creator.createBlockStatement({}, scope);
  // The address is taken before the move, because `block` is null afterwards. Finding the same
  // address in the result shows that a block is used as it is and not wrapped a second time.
  auto* blockNode = block.get();
  auto kept = creator.createIfStatement(creator.createBooleanLiteral(true, scope), std::move(block));
  EXPECT_EQ(kept->consequent.get(), blockNode);
}

TEST(TypedNodeCreator, VariableStatementsStayOutOfScopesWhileDeclaratorsEnterThem) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TypedNodeCreator& creator = run->helper->nodeCreator();
  // A new child scope starts without names of its own, so what the lookups below find was put
  // there by the builders under test.
  auto scope = run->main().scope.lock()->createChildScope("");
  CreatedVariable variable = creator.createVariableStatement(nullptr, KelvType::intType(), scope);
  auto& declarator = *variable.statement->declaration->declarations.front();
  // The symbol stays nameless although the declarator has a name, and it points to the declarator,
  // not to the statement around it. Code that needs the name must read it from the node.
  EXPECT_TRUE(variable.symbol->name.empty());
  EXPECT_EQ(variable.symbol->node, &declarator);
  // A lookup by name cannot reach this variable; its users need the symbol that was returned with
  // the statement.
  EXPECT_FALSE(scope->find(declarator.name->name));

  auto declared = creator.createVariableDeclarator(nullptr, KelvType::intType(), scope);
  EXPECT_EQ(scope->find(declared->name->name), declared->symbol);

  // A temporary's reference is linked to the variable and typed like it.
  TempVariable temp = creator.createTempVariable(creator.createNumericLiteral(3, scope), KelvType::intType(), scope);
  // Compares addresses: the reference must hold the very symbol of the declarator, not an equal
  // one.
  EXPECT_EQ(ga::getSymbol(*temp.identifier).get(), temp.statement->declaration->declarations.front()->symbol.get());
  EXPECT_EQ(ga::getTypeOrNone(*temp.identifier), KelvType::intType());
}

TEST(TypedNodeCreator, ConstructorsOfOneClassShareAnOverloadSet) {
  auto run = emptyRun("class K { }");
  ASSERT_TRUE(run);
  TypedNodeCreator& creator = run->helper->nodeCreator();
  auto& declaration = static_cast<parser::ClassDeclaration&>(*run->helper->mainDecl());
  auto classSymbol = declaration.getSymbol();
  auto members = run->utils->declarationScope(declaration);
  // The internal class comes with its default constructor under "<this>".
  ASSERT_TRUE(members->find("<this>"));
  auto first = creator.createConstructorDeclaration({KelvType::intType()}, classSymbol);
  // Looked up again because adding a second constructor changes what "<this>" leads to: the entry
  // is now an overload set that holds the default constructor and the new one.
  auto overloads = members->find("<this>");
  ASSERT_EQ(overloads->kind, symbol_table::OverloadedKind);
  // This is a reference to the set itself, so the second constructor below shows up as a third
  // element without another lookup.
  auto& set = symbol_table::getOverloadSetDirect(*overloads);
  ASSERT_EQ(set.size(), 2u);
  // New constructors go to the end of the set, after those already there.
  EXPECT_EQ(*std::prev(set.end()), first->symbol);
  auto second = creator.createConstructorDeclaration({KelvType::stringType()}, classSymbol);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(*std::prev(set.end()), second->symbol);
}

TEST(TypedNodeCreator, PrototypeStaticFieldsNestTheModifiers) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  auto& declaration = *run->helper->programDecl();
  // Two flags give two nested modifier nodes, not one node with combined bits. The value 10 is on
  // the outside, 3 inside it, and the variable statement is innermost.
  run->helper->nodeCreator().addField(declaration, KelvType::intType(),
                                      TypedNodeCreator::kStaticField | TypedNodeCreator::kPrototypeField);
  // A new field is appended, so it is the last member of the class.
  auto& outer = static_cast<parser::StatementModifier&>(*declaration.body.back());
  ASSERT_EQ(outer.nodeKind(), NodeKind::StatementModifier);
  EXPECT_EQ(outer.modifier, 10u);
  auto& inner = static_cast<parser::StatementModifier&>(*outer.modified);
  ASSERT_EQ(inner.nodeKind(), NodeKind::StatementModifier);
  EXPECT_EQ(inner.modifier, 3u);
  EXPECT_EQ(inner.modified->nodeKind(), NodeKind::VariableStatement);
  // The outermost modifier is what the class owns, so it is the node whose parent is the class.
  EXPECT_EQ(outer.parent, &declaration);
}

TEST(TransformationHelper, SetUpMakesTheInternalProgramAndTheMainClass) {
  struct Case {
    const char* source;
    // Where the main class must stand among the statements of the main program. It goes behind the
    // leading `external` declarations and ahead of the rest: at 1 in the first source, before `int
    // x`, at 2 after two externals, and at 0 in an empty program.
    std::size_t mainIndex;
  };
  const std::vector<Case> cases = {
      {"external a; int x = 1;", 1},
      {"external a; external b;", 2},
      {"", 0},
  };
  for (const auto& c : cases) {
    auto run = typedRun(c.source);
    ASSERT_TRUE(run) << c.source;
    // The internal program is the last in the list. It nests one module, in that module the
    // internal class, and in that class nothing but a constructor, so members added later start at
    // index 1.
    auto& internal = *run->programs().back();
    EXPECT_EQ(*internal.path, "<FAKE>");
    ASSERT_EQ(internal.body.size(), 1u);
    ASSERT_EQ(internal.body.front()->nodeKind(), NodeKind::ModuleDeclaration);
    auto& module = static_cast<parser::ModuleDeclaration&>(*internal.body.front());
    ASSERT_EQ(module.body.size(), 1u);
    EXPECT_EQ(module.body.front().get(), run->helper->programDecl());
    ASSERT_EQ(run->helper->programDecl()->body.size(), 1u);
    EXPECT_EQ(run->helper->programDecl()->body.front()->nodeKind(), NodeKind::ConstructorDeclaration);
    auto& statements = run->main().body;
    // Guards the index in the next check; the empty source passes only because set-up put the main
    // class into it.
    ASSERT_LT(c.mainIndex, statements.size()) << c.source;
    EXPECT_EQ(statements[c.mainIndex].get(), run->helper->mainDecl()) << c.source;
    EXPECT_EQ(run->helper->mainDecl()->parent, &run->main());
  }
}

TEST(TransformationHelper, InternalFunctionsAppearInCommitOrderOnly) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  TransformationHelper& helper = *run->helper;
  // addInternalFunction returns the finished node at once and fills in the callback; the function
  // becomes a member of the internal class only when that callback runs. The third one is never
  // run, so its function must not appear.
  CommitCallback commitA, commitB, commitC;
  auto* a = helper.addInternalFunction(0, KelvType::voidFunctionType(), nullptr, commitA);
  auto* b = helper.addInternalFunction(0, KelvType::voidFunctionType(), nullptr, commitB);
  helper.addInternalFunction(0, KelvType::voidFunctionType(), nullptr, commitC);
  // B is put before A, against the order in which they were made, so the member order below can
  // only come from the order of the commits.
  std::vector<CommitCallback> pending = {commitB, commitA};
  TransformationHelper::runPendingCallbacks(pending);
  // The list is emptied by the run, so a second call with it cannot add the functions again.
  EXPECT_TRUE(pending.empty());
  auto& members = helper.programDecl()->body;
  ASSERT_EQ(members.size(), 3u);  // the constructor, B, A; C never committed
  // The member is wrapped in modifiers. Stripping stops at the innermost modifier, and the
  // function is what that one modifies.
  EXPECT_EQ(parser::stripStatementModifiers(static_cast<parser::StatementModifier*>(members[1].get()))->modified.get(),
            b);
  EXPECT_EQ(parser::stripStatementModifiers(static_cast<parser::StatementModifier*>(members[2].get()))->modified.get(),
            a);
  EXPECT_EQ(*ga::findOwnerClass(*a), helper.programDecl()->getSymbol());
  // Program-wide functions hang from the internal class in the dependency graph.
  const auto from = run->graph.findNode(helper.programDecl()->getSymbol().get());
  const auto to = run->graph.findNode(a->getSymbol().get());
  // The node must exist before its number is used, since kNoNode is no valid entry in a successor
  // set. The edge runs from the class to the function.
  ASSERT_NE(to, DirectedGraphBase::kNoNode);
  EXPECT_EQ(run->graph.successors[from].count(to), 1u);
}

TEST(TransformationHelper, ConstructorHeadStatementsFollowTheDelegationInOrder) {
  // The three classes cover three situations: B has an empty constructor body, C starts with a
  // `super()` call and E has statements but no delegation.
  auto run = typedRun(
      "class B { B() { } }\n"
      "class C : B { C() { super(); var x = 1; } }\n"
      "class E { E() { var y = 2; } }\n");
  ASSERT_TRUE(run);
  auto constructors =
      collect(run->main(), [](parser::Node& node) { return node.nodeKind() == NodeKind::ConstructorDeclaration; });
  parser::ConstructorDeclaration* derivedNode = nullptr;
  parser::ConstructorDeclaration* plainNode = nullptr;
  for (auto* node : constructors) {
    auto& constructor = static_cast<parser::ConstructorDeclaration&>(*node);
    // Empty bodies such as B's are passed over, which leaves one constructor with a delegation
    // call and one without.
    if (!constructor.body || constructor.body->body.empty()) continue;
    (getConstructorDelegationCall(constructor) ? derivedNode : plainNode) = &constructor;
  }
  ASSERT_TRUE(derivedNode && plainNode);
  auto& derived = *derivedNode;
  auto& plain = *plainNode;
  // Measured and not assumed, so the test does not depend on what the body holds beyond the
  // delegation it starts with.
  const std::size_t before = derived.body->body.size();
  TypedNodeCreator& creator = run->helper->nodeCreator();
  std::vector<parser::Statement*> inserted;
  for (int i = 0; i < 3; ++i) {
    auto statement = creator.createExpressionStatement(creator.createNumericLiteral(i, derived.scope));
    // The plain pointer is noted before ownership moves into the constructor; the order is checked
    // with it later.
    inserted.push_back(statement.get());
    run->helper->insertConstructorStatement(std::move(statement), derived);
  }
  auto& body = derived.body->body;
  ASSERT_EQ(body.size(), before + 3);
  // Index 0 still holds `super()`, so statement i is found at i + 1: the three stand at 1, 2 and
  // 3, ahead of `var x`. Each insertion goes behind the earlier ones, not in front of them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(body[static_cast<std::size_t>(i) + 1].get(), inserted[i]);
  // The count covers the inserted statements alone, without the delegation call.
  EXPECT_EQ(run->helper->constructorHeadCount(derived), 3u);

  // With no delegation to follow, the statement goes to the very front, and its parent is the body
  // block, not the constructor.
  auto first = creator.createExpressionStatement(creator.createNumericLiteral(9, plain.scope));
  auto* firstNode = first.get();
  run->helper->insertConstructorStatement(std::move(first), plain);
  EXPECT_EQ(plain.body->body.front().get(), firstNode);
  EXPECT_EQ(firstNode->parent, plain.body.get());
}

TEST(TransformationHelper, IntegerLiteralValues) {
  auto run = emptyRun();
  ASSERT_TRUE(run);
  // Only plain decimal digits that fit into 64 signed bits give a value. "1e3" and "0xFF" are
  // whole numbers but give none because of their spelling, and 9223372036854775808 is one above
  // the maximum. The literal below the minus of the lowest value has that last text, so it has no
  // value on its own.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
      {"255", 255},
      {"1.5", std::nullopt},
      {"0xFF", std::nullopt},
      {"1e3", std::nullopt},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, value] : cases) {
    // The inner, untyped builder takes the text as it is, which is needed for spellings such as
    // "0xFF" that cannot be asked for by number.
    auto literal = run->helper->nodeCreator().nodeCreator().createNumericLiteral(text);
    EXPECT_EQ(TransformationHelper::integerLiteralValue(*literal), value) << text;
  }
}

TEST(ScopeUpdater, StampsExpressionsAndLeavesStatementsAndNestedBodies) {
  auto run = typedRun(
      "int a = 1; int b = 2;\n"
      "int f(int v) { return v; }\n"
      "void g() { a + f(b); }\n");
  ASSERT_TRUE(run);
  auto statements =
      collect(run->main(), [](parser::Node& node) { return node.nodeKind() == NodeKind::ExpressionStatement; });
  // The variable declarations and the return are other kinds of statement, so only `a + f(b);` in
  // g is found.
  ASSERT_EQ(statements.size(), 1u);
  auto& statement = static_cast<parser::ExpressionStatement&>(*statements.front());
  // No node of the tree has this scope yet, so a node that points to it afterwards was stamped by
  // the updater.
  auto fresh = run->main().scope.lock()->createChildScope("");
  auto updater = createScopeUpdater();
  updater->update(statement, fresh);
  EXPECT_NE(statement.expression->scope.lock(), fresh);  // a statement is left alone

  // Started on the expression itself, the update reaches everything below it but does not climb:
  // the statement around it keeps its scope, as the last check shows.
  updater->update(*statement.expression, fresh);
  auto stamped = collect(*statement.expression, [](parser::Node&) { return true; });
  EXPECT_GE(stamped.size(), 5u);  // a + f(b): the binary expression, a, the call, f, b
  for (auto* node : stamped) EXPECT_EQ(node->scope.lock(), fresh) << node->typeName();
  EXPECT_NE(statement.scope.lock(), fresh);
}

}  // namespace
}  // namespace kelv::frontend::testing
