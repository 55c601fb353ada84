/*
 * Checks the function bodies that the generator supplies for library functions and the length
 * getters it creates for callable types. Each test type-checks a small program together with the
 * standard library, takes a declaration or a callable type from it, runs the generator and
 * compares the printed tree. The generator changes the library's tree in place, so every test
 * starts from a run of its own. Without a run there is no generator, so a test has to look at the
 * run first and skip when it is missing.
 */
#include "frontend/lower/services/internal_functions/internal_func_generator.h"

#include <gtest/gtest.h>

#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// The generator is created over the symbols and helper of the run. Being declared after it, it is
// destroyed first.
struct Generator {
  std::unique_ptr<LoweringRun> run;
  std::unique_ptr<IInternalFuncGenerator> generator;
};

Generator withLibrary(const std::string& source = "import System;\n") {
  Generator result;
  result.run = typedRun(source, true);
  // A failed run leaves the generator null as well, so callers must test run before they use
  // either.
  if (result.run) result.generator = createInternalFuncGenerator(result.run->stdlib(), *result.run->helper);
  return result;
}

// The name must be that of a function in the library: the result of the lookup is dereferenced
// without a test.
parser::FunctionDeclaration& libraryFunction(LoweringRun& run, const std::string& fqn) {
  auto symbol = run.stdlib().findSymbolByFqn(fqn);
  return *parser::symbolNode<parser::FunctionDeclaration>(*symbol);
}

// The name of the internal member the class name is read from, checked to be of name kind 1.
std::string classNameMember(parser::Node& body) {
  // The expected texts are built from the member found here, so the tests do not depend on how the
  // internal property is spelled. Without a match the result is empty, and the callers stop on
  // that.
  auto members = collect(body, [](parser::Node& node) {
    auto* member = parser::nodeAs<parser::MemberExpression>(&node);
    return member && member->object->nodeKind() == NodeKind::ThisExpression &&
           global_annotation::getNameKind(*member->property) == 1;
  });
  return members.empty() ? "" : text(members.front());
}

TEST(InternalFunctions, ObjectToStringReturnsTheRunTimeClassNameInBrackets) {
  Generator g = withLibrary();
  if (!g.run) GTEST_SKIP() << "no embedded library";
  auto& function = libraryFunction(*g.run, "System.Object.toString");
  ASSERT_TRUE(annotation::isInternal(function));
  // The generated return goes in front of whatever the body already holds: the count grows by one
  // and the new statement is the first.
  const std::size_t before = function.body->body.size();
  g.generator->generate(function);
  ASSERT_EQ(function.body->body.size(), before + 1);
  const std::string member = classNameMember(*function.body->body.front());
  ASSERT_FALSE(member.empty());
  EXPECT_EQ(text(function.body->body.front().get()), "return '[object ' + " + member + " + ']';");
  // The new statement must be wired like a parsed one, with its parent link and type set. The
  // internal mark is gone afterwards, so the function counts as an ordinary one from then on.
  EXPECT_EQ(function.body->body.front()->parent, function.body.get());
  EXPECT_EQ(global_annotation::getTypeOrNone(*function.body->body.front()), KelvType::stringType());
  EXPECT_FALSE(annotation::isInternal(function));
}

TEST(InternalFunctions, ExceptionToStringAppendsTheMessageToTheClassName) {
  Generator g = withLibrary();
  if (!g.run) GTEST_SKIP() << "no embedded library";
  auto& function = libraryFunction(*g.run, "System.Exception.toString");
  g.generator->generate(function);
  const std::string member = classNameMember(*function.body->body.front());
  ASSERT_FALSE(member.empty());
  EXPECT_EQ(text(function.body->body.front().get()), "return " + member + " + ': ' + this.getMessage();");
  auto calls = ofKind(*function.body->body.front(), NodeKind::CallExpression);
  ASSERT_EQ(calls.size(), 1u);
  // The printed text shows only the name of the method; the symbol on the callee proves that the
  // call is bound to the one declared in Exception.
  EXPECT_EQ(global_annotation::getSymbol(*static_cast<parser::CallExpression*>(calls[0])->callee)->name,
            "System.Exception.getMessage");
  EXPECT_FALSE(annotation::isInternal(function));
}

// A method that merely shares the name toString, here an override in a user class, keeps its body
// unchanged.
TEST(InternalFunctions, OtherFunctionsAreLeftAlone) {
  Generator g = withLibrary("import System;\nclass Point { override string toString() { return \"p\"; } }\n");
  if (!g.run) GTEST_SKIP() << "no embedded library";
  auto* function = declarationNamed(g.run->main(), "Point.toString");
  ASSERT_TRUE(function);
  auto& declaration = static_cast<parser::FunctionDeclaration&>(*function);
  g.generator->generate(declaration);
  ASSERT_EQ(declaration.body->body.size(), 1u);
  EXPECT_EQ(text(declaration.body->body.front().get()), R"(return "p";)");
}

// Builds a callable type whose parameters are all int and have empty names. The variadic parameter
// is the last one, so callable(2, true) marks index 1. A variadic type needs at least one
// parameter, because 0 - 1 would wrap around in the unsigned index.
KelvType callable(std::size_t parameters, bool variadic, const KelvType& returnType = KelvType::voidType()) {
  TypeVector types(parameters, KelvType::intType());
  std::vector<std::string> names(parameters);
  return TypeCreator::makeCallable(returnType, std::move(types), std::move(names),
                                   variadic ? parameters - 1 : KelvType::kNoVariadic);
}

// The statement the getter returns, as text.
std::string getterBody(const std::shared_ptr<symbol_table::Symbol>& getter) {
  auto* function = parser::symbolNode<parser::FunctionDeclaration>(*getter);
  return function->body ? text(function->body.get()) : "<no body>";
}

TEST(InternalFunctions, LengthGettersAreFixedByTheCallableType) {
  Generator g = withLibrary();
  if (!g.run) GTEST_SKIP() << "no embedded library";
  auto three = g.generator->getFunctionLengthGetter(callable(3, false));
  ASSERT_TRUE(three);
  EXPECT_EQ(getterBody(three), "{ return 3; }");
  // The second type is built anew, so getting the same symbol back shows that getters are shared
  // by equal types and not by type object.
  EXPECT_EQ(g.generator->getFunctionLengthGetter(callable(3, false)), three);

  // With a variadic parameter there is no fixed count, so the getter must not be the one for three
  // parameters, and its body refers to infinity.
  auto variadic = g.generator->getFunctionLengthGetter(callable(2, true));
  ASSERT_TRUE(variadic);
  EXPECT_NE(variadic, three);
  const std::string body = getterBody(variadic);
  EXPECT_NE(body.find("POSITIVE_INFINITY"), std::string::npos) << body;

  // The getter is a forced-inline property member of System.Function.
  auto* function = parser::symbolNode<parser::FunctionDeclaration>(*three);
  EXPECT_TRUE(annotation::isForceInline(*function));
  EXPECT_TRUE(annotation::isDontCauseSplit(*function));
  ASSERT_TRUE(function->parent && function->parent->nodeKind() == NodeKind::StatementModifier);
  EXPECT_EQ(parser::nodeCast<parser::StatementModifier>(function->parent)->modifier, parser::PropertyModifier);
  EXPECT_EQ(*global_annotation::findOwnerClass(*function), g.run->stdlib().getFunctionClass());
}

TEST(InternalFunctions, CallablesReturningExternalReadTheLengthAtRunTime) {
  Generator g = withLibrary();
  if (!g.run) GTEST_SKIP() << "no embedded library";
  auto& functionClass = *parser::symbolNode<parser::ClassDeclaration>(*g.run->stdlib().getFunctionClass());
  // Counted beforehand to show that the existing library getter is reused and no new member is
  // added to the class.
  const std::size_t members = functionClass.body.size();
  EXPECT_EQ(g.generator->getFunctionLengthGetter(callable(1, false, KelvType::externalType())),
            g.run->stdlib().getFunctionLengthExternal());
  EXPECT_EQ(functionClass.body.size(), members);
}

}  // namespace
}  // namespace kelv::frontend::testing
