/*
 * Checks what linking does with directive names written in library code: which become flags on a
 * function, declarator or call, which statements leave the body, and what is reported when a name
 * is misplaced. Most tests hand linkAll one library source plus kMain, walk to a declaration by
 * index path and read its annotations through `an`. Two tests call prepareLink instead, so that
 * they can keep a reference to a name node from before linking. The last two exercise the external
 * declarations and the simplifier directly, without running the linker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/link/external_declarations.h"
#include "frontend/link/intrinsics.h"
#include "frontend/link/simplifier_after_linker.h"
#include "parser/ast/annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

namespace an = frontend::annotation;
using parser::NodeKind;

// Listed after the library source wherever it is used, so the source under test stays program 0.
const std::pair<std::string, std::string> kMain = {"main.kelv", "var v = 1;"};

// Index path {0, 0, 1} means the first top-level statement (module L), its first member (class C),
// and that class's second member. The path must end on a function: the cast is unchecked, and
// statementAt gives null for a path that steps into anything but a module, class or interface.
parser::FunctionDeclaration& methodAt(FullyLinked& linked, std::size_t program, std::vector<std::size_t> path) {
  return static_cast<parser::FunctionDeclaration&>(*statementAt(linked.program(program), std::move(path)));
}

// Keeps body order, so a single comparison checks both which statements remain and how they are
// arranged.
std::vector<NodeKind> statementKinds(parser::BlockStatement& block) {
  std::vector<NodeKind> kinds;
  for (auto& statement : block.body) kinds.push_back(statement->nodeKind());
  return kinds;
}

TEST(Intrinsics, DirectiveStatementsSetTheirFlagAndLeaveTheBody) {
  // In f the second directive comes after a declaration and still takes effect, so a directive
  // does not have to be the first statement of the body.
  auto linked = linkAll({{"lib:lib.kelv",
                          "module L { class C {\n"
                          "  void f() { INTERNAL; var a = 1; DONT_CAUSE_SPLIT; a = 2; }\n"
                          "  void g() { NATIVE; }\n"
                          "  void h() { NO_GENERIC_RTTI_PARAMS; CONDITIONAL_INLINE; FORCE_INLINE; }\n"
                          "} }"},
                         kMain});
  ASSERT_TRUE(linked);
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(linked->diagnostics.errors.empty()) << linked->messages().front();
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  EXPECT_TRUE(an::isInternal(f));
  EXPECT_TRUE(an::isDontCauseSplit(f));
  // The ordinary statements stay, in their order.
  EXPECT_EQ(statementKinds(*f.body),
            (std::vector<NodeKind>{NodeKind::VariableStatement, NodeKind::ExpressionStatement}));
  // NATIVE alone sets two flags: g is force-inlined without a FORCE_INLINE of its own.
  auto& g = methodAt(*linked, 0, {0, 0, 1});
  EXPECT_TRUE(an::isNative(g));
  EXPECT_TRUE(an::isForceInline(g));
  EXPECT_TRUE(g.body->body.empty());
  auto& h = methodAt(*linked, 0, {0, 0, 2});
  EXPECT_TRUE(an::hasNoGenericRttiParams(h));
  EXPECT_TRUE(an::isConditionalInline(h));
  EXPECT_TRUE(an::isForceInline(h));
  // The INTERNAL written in f must not reach a sibling method.
  EXPECT_FALSE(an::isInternal(h));
}

TEST(Intrinsics, IntrinsicIdentifiersAreBoundToTheirExternalDeclaration) {
  // Prepared but not linked, so the stages can be run one at a time below and the tree inspected
  // between binding and clean-up.
  auto linked = prepareLink({{"lib:lib.kelv", "module L { class C { void f() { INTERNAL; } } }"}, kMain}, false);
  ASSERT_TRUE(linked);
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  auto& statement = static_cast<parser::ExpressionStatement&>(*f.body->body[0]);
  // Taken while the statement is still in the body. The statement owns this node, so the reference
  // must not be used once the simplifier has run.
  parser::Node& name = *statement.expression;
  frontend::ICastGlrResolver::create(*linked->linker)->resolve(linked->programs);
  for (auto& program : linked->programs) linked->linker->linkProgram(*program);
  EXPECT_EQ(frontend::global_annotation::getSymbol(name), linked->stdlib->getExternalDeclaration("INTERNAL"));
  EXPECT_TRUE(an::isDirectiveNode(name));
  // Linking only marks the directive and lists its block; the statement itself is removed later,
  // from the listed blocks.
  ASSERT_EQ(linked->linker->directiveBlocks.size(), 1u);
  EXPECT_EQ(linked->linker->directiveBlocks[0], f.body.get());
  linked->linker->runSimplifierAfterLinker();
  EXPECT_TRUE(f.body->body.empty());
}

TEST(Intrinsics, ForceInlineInitializerIsUnwrapped) {
  auto linked = linkAll({{"lib:lib.kelv", "module L { class C { static int MAX = (FORCE_INLINE, 65535); } }"}, kMain});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto& statement = static_cast<parser::VariableStatement&>(*statementAt(linked->program(0), {0, 0, 0}));
  auto& declarator = *statement.declaration->declarations[0];
  ASSERT_TRUE(declarator.init);
  // The comma expression is replaced by its second operand, so `(FORCE_INLINE, 65535)` becomes the
  // plain literal 65535 and the directive survives only as a flag on the declarator.
  ASSERT_EQ(declarator.init->kind, NodeKind::NumericLiteral);
  EXPECT_EQ(static_cast<parser::NumericLiteral&>(*declarator.init).value, "65535");
  // The literal used to hang below the comma expression, so its parent link has to be moved along
  // with it.
  EXPECT_EQ(declarator.init->parent, &declarator);
  EXPECT_TRUE(an::isForceInline(declarator));
}

TEST(Intrinsics, SuppressWarningRecordsARangeAndKeepsItsStatement) {
  auto linked = linkAll({{"lib:lib.kelv", "module L { class C { void f() { SUPPRESS_WARNING(17); } } }"}, kMain});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  ASSERT_EQ(linked->diagnostics.suppressedRanges.count(17), 1u);
  // The range kept under warning number 17 is the location of the whole function, not that of the
  // call.
  EXPECT_EQ(linked->diagnostics.suppressedRanges.at(17).front(), f.getLocation());
  // Here the mark is on the call and not on the statement around it, and the simplifier removes
  // only marked statements.
  ASSERT_EQ(f.body->body.size(), 1u);
  auto& call = *static_cast<parser::ExpressionStatement&>(*f.body->body[0]).expression;
  EXPECT_TRUE(an::isDirectiveNode(call));
}

struct MisplacedCase {
  // Becomes the last part of the test's name, so it must be unique and made of characters gtest
  // accepts there.
  const char* name;
  const char* body;  // members of class L.C
  const char* message;
  std::uint64_t line;  // of the reported location
  std::uint64_t column;
};

const MisplacedCase kMisplaced[] = {
    {"DontCauseSplitAsInitializer", "void f() {\nvar x = DONT_CAUSE_SPLIT; }",
     "'DONT_CAUSE_SPLIT' can be used only at the beginning of the function", 4, 8},
    {"ConditionalInlineInConstructor", "C() {\nCONDITIONAL_INLINE; }",
     "'CONDITIONAL_INLINE' can be used only at the beginning of the function", 3, 0},
    {"NoGenericRttiParamsInConstructor", "C() {\nNO_GENERIC_RTTI_PARAMS; }",
     "'NO_GENERIC_RTTI_PARAMS' can be used only at the beginning of the function", 3, 0},
    {"PureSetConstructorInMethod", "void f() {\nPURE_SET_CONSTRUCTOR; }",
     "'PURE_SET_CONSTRUCTOR' can be used only at the beginning of the constructor", 3, 0},
    {"SuppressWarningNotCalled", "void f() {\nSUPPRESS_WARNING; }",
     "'SUPPRESS_WARNING' can only be used as a call expression", 4, 0},
    {"SuppressWarningTwoArguments", "void f() {\nSUPPRESS_WARNING(1, 2); }",
     "'SUPPRESS_WARNING' has to have exactly one argument", 4, 0},
    {"SuppressWarningNotANumber", "void f() {\nSUPPRESS_WARNING(\"x\"); }",
     "'SUPPRESS_WARNING' has to be an integer number", 4, 0},
    {"SuppressWarningOutsideFunctions", "C() {\nSUPPRESS_WARNING(3); }",
     "'SUPPRESS_WARNING' can only be used inside functions", 4, 0},
};

class MisplacedIntrinsics : public ::testing::TestWithParam<MisplacedCase> {};

// Not applied, the name is then linked like any other and is found nowhere.
TEST_P(MisplacedIntrinsics, ReportTheirTextThenTheUndeclaredName) {
  const std::string source = std::string("module L {\nclass C {\n") + GetParam().body + "\n} }";
  auto linked = linkAll({{"lib:lib.kelv", source}, kMain});
  ASSERT_TRUE(linked);
  // One error for the misplaced directive with code 0, then one with code 1 because the same name
  // is looked up as an ordinary identifier.
  ASSERT_EQ(linked->diagnostics.errors.size(), 2u);
  const auto& error = linked->diagnostics.errors[0];
  EXPECT_EQ(error.code, 0u);
  EXPECT_EQ(error.message, GetParam().message);
  ASSERT_EQ(error.locations.size(), 1u);
  EXPECT_EQ(error.locations[0].startLine, GetParam().line);
  EXPECT_EQ(error.locations[0].startColumn, GetParam().column);
  EXPECT_EQ(linked->diagnostics.errors[1].code, 1u);
  // A rejected SUPPRESS_WARNING must not leave a range behind, even where its argument is a valid
  // number, as in the constructor case.
  EXPECT_TRUE(linked->diagnostics.suppressedRanges.empty());
}

INSTANTIATE_TEST_SUITE_P(Library, MisplacedIntrinsics, ::testing::ValuesIn(kMisplaced),
                         [](const ::testing::TestParamInfo<MisplacedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Intrinsics, CallShapedIntrinsicsApplyOnlyToTheirShape) {
  // One argument for the first call, a string literal and then an expression for the second: these
  // are the shapes that are recognised. The flags land on the call expressions, not on f.
  auto linked = linkAll({{"lib:lib.kelv",
                          "module L { class C {\n"
                          "  void f(external x) { allow_private(x); dce_flag(\"name\", x); }\n"
                          "} }"},
                         kMain});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  ASSERT_EQ(f.body->body.size(), 2u);  // call-shaped directives keep their statements
  auto& allow = *static_cast<parser::ExpressionStatement&>(*f.body->body[0]).expression;
  auto& dce = *static_cast<parser::ExpressionStatement&>(*f.body->body[1]).expression;
  EXPECT_TRUE(an::isAllowPrivate(allow));
  EXPECT_TRUE(an::isDceFlag(dce));
}

TEST(Intrinsics, DceFlagOfAnotherShapeIsAnOrdinaryName) {
  auto linked = linkAll({{"lib:lib.kelv", "module L { class C { void f(external x) { dce_flag(x, x); } } }"}, kMain});
  ASSERT_TRUE(linked);
  // The first argument is a name and not a string literal, so the call is not taken as a
  // directive. Its callee goes through normal lookup and fails; x is a parameter and resolves.
  ASSERT_EQ(linked->messages(), (std::vector<std::string>{"1 `dce_flag' has not been declared"}));
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  auto& call = *static_cast<parser::ExpressionStatement&>(*f.body->body[0]).expression;
  EXPECT_FALSE(an::isDceFlag(call));
}

TEST(Intrinsics, UserCodeCannotUseIntrinsics) {
  // The same names as in the library tests, but in a user file: neither is bound, and both get the
  // usual undeclared-name error.
  auto linked = linkAll({{"main.kelv", "void f() { INTERNAL; }\nvar x = unsafe_cast<int>(1);\n"}});
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->messages(),
            (std::vector<std::string>{"1 `INTERNAL' has not been declared", "1 `unsafe_cast' has not been declared"}));
}

TEST(Intrinsics, UnsafeCastIsBoundToTheLibraryFunction) {
  auto linked = prepareLink(
      {{"lib:lib.kelv", "module L { class C { int f(external x) { return unsafe_cast<int>(x); } } }"}, kMain}, true);
  ASSERT_TRUE(linked);
  auto& f = methodAt(*linked, 0, {0, 0, 0});
  auto& ret = static_cast<parser::ReturnStatement&>(*f.body->body[0]);
  auto& call = static_cast<parser::CallExpression&>(*ret.argument);
  auto& instantiation = static_cast<parser::GenericInstantiation&>(*call.callee);
  // `unsafe_cast<int>(x)` is a call whose callee is an instantiation, whose base is the bare name.
  // The name is picked out before finish() so the binding can be read from the node as it was
  // parsed.
  parser::Node& name = *instantiation.base;
  linked->finish();
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto bound = frontend::global_annotation::getSymbol(name);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->name, "System.Inner.unsafe_cast");
  // The two marks sit on different nodes: the cast flag on the call, the directive mark on the
  // instantiation.
  EXPECT_TRUE(an::isUnsafeCast(call));
  EXPECT_TRUE(an::isDirectiveNode(instantiation));
}

TEST(ExternalDeclarations, OneSymbolPerNameDeclaredAsLibraryCodeWithoutAFile) {
  frontend::ExternalDeclarations declarations;
  auto first = declarations.get("SOME_NAME_FOR_A_TEST");
  ASSERT_TRUE(first);
  // The first request creates the symbol and later ones return the same pointer, so symbols can be
  // compared by identity.
  EXPECT_EQ(declarations.get("SOME_NAME_FOR_A_TEST"), first);
  EXPECT_NE(declarations.get("OTHER_NAME_FOR_A_TEST"), first);
  EXPECT_EQ(first->kind, Entity);
  EXPECT_TRUE(first->isExternal());
  auto* node = parser::symbolNode(*first);
  ASSERT_EQ(node->kind, NodeKind::ExternalDeclarator);
  EXPECT_TRUE(parser::hasNoLocation(*node));
  // Having no location here still means a location object exists: it carries the library flag but
  // no file.
  ASSERT_TRUE(node->location);
  EXPECT_TRUE(node->location->library);
  EXPECT_FALSE(node->location->file);
  EXPECT_TRUE(frontend::isIntrinsicName("unsafe_cast"));
  // The match is case-sensitive; only the spelling in capitals is a directive.
  EXPECT_FALSE(frontend::isIntrinsicName("Internal"));
}

TEST(SimplifierAfterLinker, RemovesOnlyMarkedStatementsOfListedBlocks) {
  auto program = parseSource("void f() { a(); b(); c(); d(); }", "s.kelv");
  ASSERT_TRUE(program);
  auto& body = *static_cast<parser::FunctionDeclaration&>(*program->body[0]).body;
  an::markDirectiveNode(*body.body[0]);
  an::markDirectiveNode(*body.body[2]);
  // A marked expression inside an unmarked statement does not remove it.
  an::markDirectiveNode(*static_cast<parser::ExpressionStatement&>(*body.body[3]).expression);
  // Kept as raw pointers because removal shifts the indexes: b moves from 1 to 0 and d from 3 to
  // 1. Comparing pointers also shows that the survivors are the same nodes.
  parser::Node* second = body.body[1].get();
  parser::Node* fourth = body.body[3].get();
  // The block is listed twice on purpose: going over it again must not remove anything more.
  frontend::createSimplifierAfterLinker()->removeMarkedStatements({&body, &body});
  ASSERT_EQ(body.body.size(), 2u);
  EXPECT_EQ(body.body[0].get(), second);
  EXPECT_EQ(body.body[1].get(), fourth);
}

}  // namespace
}  // namespace kelv::symbol_table::testing
