/*
 * Checks the order in which visitors walk the tree and what a pass may do on the way. Recorder
 * turns a walk into a list of names, which the tests compare with the expected sequence. Further
 * visitors stop at declarations, replace a node through its slot, grow a statement list while it
 * is walked, or compute a value per node. Where a visitor needs the same override for many node
 * classes, KELV_VISIT_ORDER expands a macro for them.
 */
#include "parser/ast/visitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/ast/operators.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;
using ::testing::ElementsAre;

// Records every node met: identifiers by name, others by class name.
class Recorder : public VisitorVisitChildrenByDefault {
 public:
// The node is recorded before its children are visited, so a parent stands in front of its subtree
// in met.
#define KELV_RECORD(Name)           \
  void visit(Name& node) override { \
    met.push_back(describe(node));  \
    visitChildren(node);            \
  }
  KELV_VISIT_ORDER(KELV_RECORD)
#undef KELV_RECORD

  std::vector<std::string> met;

 private:
  static std::string describe(Node& node) {
    // Identifiers and named types are recorded by value because a class name alone would not
    // reveal the order: a and b would read the same.
    if (auto* identifier = dynamic_cast<Identifier*>(&node)) return identifier->name;
    if (auto* type = dynamic_cast<IdentifierType*>(&node)) return "type " + type->name;
    return node.typeName();
  }
};

std::vector<std::string> walk(Node& node, bool skipTypes = false) {
  Recorder recorder;
  recorder.skipTypeNodes = skipTypes;
  node.accept(recorder);
  return recorder.met;
}

// An assignment visits its right side before its left, and a declaration visits its declarators,
// initializer included, before the type they share.
TEST(VisitorTest, ChildOrderOfTheRowsThatDifferFromDeclaredOrder) {
  auto assignment = exprStatement(creator().createAssignmentExpression(AssignmentExpression::Assign, id("a"), id("b")));
  EXPECT_THAT(walk(*assignment), ElementsAre("ExpressionStatement", "AssignmentExpression", "b", "a"));

  auto conditional = creator().createConditionalExpression(id("c"), id("x"), id("y"));
  EXPECT_THAT(walk(*conditional), ElementsAre("ConditionalExpression", "c", "x", "y"));

  auto declaration = variable("v", typeNamed("int", true), number("1"));
  EXPECT_THAT(walk(*declaration), ElementsAre("VariableStatement", "VariableDeclaration", "VariableDeclarator", "v",
                                              "NumericLiteral", "type int"));

  auto instantiation = creator().createGenericInstantiationWithTypes(id("f"), listOf<Type>(typeNamed("T")));
  EXPECT_THAT(walk(*instantiation), ElementsAre("GenericInstantiation", "f", "type T"));
}

TEST(VisitorTest, LoopsAndJumps) {
  auto doWhile = creator().createDoWhileStatement(exprStatement(id("s")), id("t"));
  EXPECT_THAT(walk(*doWhile), ElementsAre("DoWhileStatement", "ExpressionStatement", "s", "t"));

  auto loop = creator().createForStatement(creator().createForHeaderStatement(id("i")), id("t"), id("u"),
                                           exprStatement(id("s")));
  EXPECT_THAT(walk(*loop),
              ElementsAre("ForStatement", "ForHeaderStatement", "i", "t", "u", "ExpressionStatement", "s"));

  // A null child, here and in the default case below, is skipped and leaves no entry.
  EXPECT_THAT(walk(*creator().createBreakStatement(nullptr)), ElementsAre("BreakStatement"));

  auto defaultCase = creator().createSwitchCase(nullptr, listOf<Statement>(creator().createEmptyStatement()));
  EXPECT_THAT(walk(*defaultCase), ElementsAre("SwitchCase", "EmptyStatement"));
}

TEST(VisitorTest, FunctionsSkipConstraintsOfOtherDeclarations) {
  // U arrives in a separate list that the function carries but the walk leaves out, so no entry
  // for U may appear.
  auto external = std::make_unique<GenericParameterList>();
  external->push_back(creator().createGenericParameter(id("U", false), {}));
  auto function = creator().createFunctionDeclaration(typeNamed("void", true), id("f", false),
                                                      listOf<Parameter>(param(typeNamed("int", true), "p")),
                                                      creator().createBlockStatement({}), nullptr, std::move(external));
  EXPECT_THAT(walk(*function), ElementsAre("FunctionDeclaration", "type void", "f", "FormalParameter", "type int", "p",
                                           "BlockStatement"));

  // The parameter names of a callback type are not visited: only its return type and parameter
  // types are recorded.
  auto callback = creator().createCallbackType(typeNamed("void", true), listOf<Type>(typeNamed("int", true)),
                                               listOf<Identifier>(id("name", false)), -1, nullptr);
  EXPECT_THAT(walk(*callback), ElementsAre("CallbackType", "type void", "type int"));
}

// A code-only walk meets every node but the type annotations and what they hold.
TEST(VisitorTest, SkippingTypeNodesLeavesOnlyTheTypeSubtreesOut) {
  // The nullable wrapper is itself a type node, so skipping it also drops the int inside; the
  // default walk that follows shows both.
  auto declaration = variable("v", creator().createNullableType(typeNamed("int", true)), number("1"));
  EXPECT_THAT(walk(*declaration, true),
              ElementsAre("VariableStatement", "VariableDeclaration", "VariableDeclarator", "v", "NumericLiteral"));
  EXPECT_THAT(walk(*declaration), ElementsAre("VariableStatement", "VariableDeclaration", "VariableDeclarator", "v",
                                              "NumericLiteral", "NullableType", "type int"));

  auto function = creator().createFunctionDeclaration(typeNamed("void", true), id("f", false),
                                                      listOf<Parameter>(param(typeNamed("int", true), "p")),
                                                      creator().createBlockStatement({}), nullptr, nullptr);
  EXPECT_THAT(walk(*function, true), ElementsAre("FunctionDeclaration", "f", "FormalParameter", "p", "BlockStatement"));

  auto instantiation = creator().createGenericInstantiationWithTypes(id("f"), listOf<Type>(typeNamed("T")));
  EXPECT_THAT(walk(*instantiation, true), ElementsAre("GenericInstantiation", "f"));

  auto cast = exprStatement(creator().createCastExpression(typeNamed("int", true), id("x")));
  EXPECT_THAT(walk(*cast, true), ElementsAre("ExpressionStatement", "CastExpression", "x"));
}

TEST(VisitorTest, LinkVisitsTheDeclarationItRefersTo) {
  // The link gets a plain pointer, so function has to stay alive during the walk. With no
  // parameters and a null body, only the return type and the name follow it.
  auto function = creator().createFunctionDeclaration(typeNamed("void", true), id("f", false), {}, nullptr, nullptr);
  FunctionDeclarationLink link;
  link.declaration = function.get();
  EXPECT_THAT(walk(link), ElementsAre("FunctionDeclarationLink", "FunctionDeclaration", "type void", "f"));
}

// Collects class names without descending: the ClassDeclaration override stops there, so neither
// the class's own identifier nor its field is recorded. The using declaration keeps the base
// overloads visible, which the two overrides would otherwise hide.
class TopLevelRecorder : public VisitorNothingByDefault {
 public:
  using VisitorNothingByDefault::visit;
  void visit(ClassDeclaration& node) override { met.push_back(node.name->name); }
  void visit(Identifier& node) override { met.push_back("identifier " + node.name); }
  std::vector<std::string> met;
};

TEST(VisitorTest, NothingByDefaultReachesDeclarationsThroughModulesAndModifiers) {
  auto member = variable("field", typeNamed("int", true));
  auto klass = creator().createClassDeclaration(id("C", false), listOf<Statement>(std::move(member)), {}, nullptr);
  auto modified = creator().createStatementModifier(PublicModifier, std::move(klass));
  auto module = creator().createModuleDeclaration(false, id("M", false), listOf<Statement>(std::move(modified)));
  auto root = program(listOf<Statement>(std::move(module)));

  TopLevelRecorder recorder;
  root->accept(recorder);
  EXPECT_THAT(recorder.met, ElementsAre("identifier M", "C"));
}

// Replaces every referenced identifier named "b" by "c" through the slot it was reached by.
class Replacer : public VisitorVisitChildrenByDefault {
 public:
  Replacer() { trackExpressionSlots = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(Identifier& node) override {
    depths.push_back(expressionSlots.size());
    // The filter also keeps declared names away from back(), which needs a non-empty stack; such a
    // name can be reached with no slot at all.
    if (!node.isReference || node.name != "b") return;
    std::unique_ptr<Expression>& slot = *expressionSlots.back();
    ASSERT_EQ(slot.get(), &node);
    // Assigning to the slot destroys node, so its parent is read first and node must not be
    // touched afterwards.
    Node* parent = node.parent;
    slot = creator().createIdentifier("c", true);
    setParent(creator(), parent, slot.get());
  }
  std::vector<std::size_t> depths;
};

TEST(VisitorTest, SlotTrackingLetsAPassReplaceTheVisitedNode) {
  auto statement = exprStatement(creator().createAssignmentExpression(AssignmentExpression::Assign, id("a"), id("b")));
  auto* assignment = static_cast<AssignmentExpression*>(statement->expression.get());
  Replacer replacer;
  statement->accept(replacer);

  EXPECT_EQ(static_cast<Identifier&>(*assignment->right).name, "c");
  EXPECT_EQ(assignment->right->parent, assignment);
  EXPECT_TRUE(replacer.expressionSlots.empty());
  EXPECT_TRUE(replacer.statementSlots.empty());
  // Two slots are open at either operand: the statement's, which holds the assignment, and the
  // assignment's own for that operand.
  EXPECT_THAT(replacer.depths, ElementsAre(2u, 2u));
}

// Far deeper than the room a slot stack starts with: every level must still find its own slot.
TEST(VisitorTest, SlotTrackingHoldsThroughDeepNesting) {
  constexpr std::size_t kDepth = 200;
  std::unique_ptr<Expression> expression = id("b");
  for (std::size_t i = 0; i < kDepth; ++i) expression = creator().createGroupExpression(std::move(expression));
  auto statement = exprStatement(std::move(expression));
  Replacer replacer;
  statement->accept(replacer);

  Expression* innermost = statement->expression.get();
  for (std::size_t i = 0; i < kDepth; ++i) innermost = static_cast<GroupExpression&>(*innermost).expression.get();
  EXPECT_EQ(static_cast<Identifier&>(*innermost).name, "c");
  // The statement's slot holds the outermost group and each of the 200 groups adds one, so the
  // identifier is reached with 201 slots open.
  EXPECT_THAT(replacer.depths, ElementsAre(kDepth + 1));
  EXPECT_TRUE(replacer.expressionSlots.empty());
}

// The walk starts at the declarator and its name brings no slot, so the stack is empty when v is
// met.
TEST(VisitorTest, NamesReachedWithoutASlotPushNothing) {
  auto declarator = creator().createVariableDeclarator(id("v", false), nullptr);
  Replacer replacer;
  declarator->accept(replacer);
  EXPECT_THAT(replacer.depths, ElementsAre(0u));
}

// Inserts a statement in front of the block while its first statement is visited.
class Inserter : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  explicit Inserter(BlockStatement& target) : block(target) {}
  void visit(ExpressionStatement& node) override {
    // The string lives in the identifier, not in the vector, so this reference survives a
    // reallocation by the insertions below. The cast requires each statement to wrap a plain
    // identifier.
    auto& name = static_cast<Identifier&>(*node.expression).name;
    met.push_back(name);
    // The flag prevents a second insertion: the first one shifts this statement to index 1, where
    // the walk meets it again.
    if (name == "first" && !inserted) {
      inserted = true;
      block.body.insert(block.body.begin(), exprStatement(id("new")));
      block.body.push_back(exprStatement(id("appended")));
    }
  }
  BlockStatement& block;
  bool inserted = false;
  std::vector<std::string> met;
};

TEST(VisitorTest, VectorWalkUsesTheCountTakenAtItsStart) {
  auto block = creator().createBlockStatement(
      listOf<Statement>(exprStatement(id("first")), exprStatement(id("second")), exprStatement(id("third"))));
  Inserter inserter(*block);
  block->accept(inserter);
  // The count stays 3. Index 0 gives first, the body then becomes new, first, second, third,
  // appended, and indexes 1 and 2 give first and second; new, third and appended are not met.
  EXPECT_THAT(inserter.met, ElementsAre("first", "first", "second"));
}

struct CountingPolicy {
  int calls = 0;
  template <typename N>
  void operator()(N&, const int&) {
    ++calls;
  }
};

// Computes the height of a subtree. Each call gathers the direct children with a fresh Collector,
// then sends this visitor into them one at a time; result has to be read right after each accept
// because the next one overwrites it. A leaf has no children and gives 1.
class Depth : public VisitorWithResult<int, CountingPolicy> {
 public:
#define KELV_DEPTH(Name)                      \
  int visitWithResult(Name& node) override {  \
    int deepest = 0;                          \
    Collector collector;                      \
    collector.visitChildren(node);            \
    for (Node * child : collector.children) { \
      child->accept(*this);                   \
      deepest = std::max(deepest, result);    \
    }                                         \
    return deepest + 1;                       \
  }
  KELV_VISIT_ORDER(KELV_DEPTH)
#undef KELV_DEPTH

 private:
  // Collects the direct children in default visit order.
  class Collector : public VisitorAssertByDefault {
   public:
// The override stores the address and does not descend, so grandchildren stay out of the list.
#define KELV_COLLECT(Name) \
  void visit(Name& node) override { children.push_back(&node); }
    KELV_VISIT_ORDER(KELV_COLLECT)
#undef KELV_COLLECT
    std::vector<Node*> children;
  };
};

TEST(VisitorTest, ResultVisitorStoresTheLastValueAndCallsItsPolicy) {
  auto tree = exprStatement(creator().createCallExpression(id("f"), listOf<Expression>(id("x"), number("1"))));
  Depth depth;
  tree->accept(depth);
  // The leaves f, x and 1 give 1 each, the call 2 and the statement 3; the policy runs once for
  // each of these five nodes.
  EXPECT_EQ(depth.result, 3);
  EXPECT_EQ(depth.onAfterVisit.calls, 5);
}

TEST(VisitorTest, AsStructureOnlyForClassesAndInterfaces) {
  auto klass = creator().createClassDeclaration(id("C", false), {}, {}, nullptr);
  auto interface = creator().createInterfaceDeclaration(id("I", false), {}, {}, nullptr);
  auto enumeration = creator().createEnumDeclaration(id("E", false), typeNamed("int", true), {});
  // The result is the same object seen through its Structure base; an enumeration gives null, so a
  // caller has to check before using it.
  EXPECT_EQ(asStructure(*klass), static_cast<Structure*>(klass.get()));
  EXPECT_EQ(asStructure(*interface), static_cast<Structure*>(interface.get()));
  EXPECT_EQ(asStructure(*enumeration), nullptr);
}

}  // namespace
}  // namespace kelv::parser
