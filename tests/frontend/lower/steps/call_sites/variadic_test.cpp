/*
 * Checks how the loose arguments of a variadic call are gathered into one array literal. Each test
 * appends calls to a shared set of declarations, takes them through the typed front end and then
 * the converter alone, and examines the rewritten tree. The text of a call shows the shape of its
 * arguments, while the annotated callee type and the parent links show that the rest of the tree
 * was brought into line with them.
 */
#include "frontend/lower/steps/call_sites/variadic_parameters_converter.h"

#include <gtest/gtest.h>

#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// The variadic parameter stands last in f but first in g, so in g(x, y) the array must end before
// y, which belongs to the string parameter.
const char* kFunctions =
    "void f(int a, ...int rest) { }\n"
    "void g(...int rest, string s) { }\n"
    "class Bag { Bag(...string items) { } }\n"
    "int[] xs = [1, 2];\n"
    "int x = 1;\n"
    "string y = \"y\";\n"
    "external e;\n";

// Gives null when typedRun does, so a test has to assert the result before it reads the tree.
std::unique_ptr<LoweringRun> packed(const std::string& calls) {
  auto run = typedRun(std::string(kFunctions) + calls);
  if (!run) return nullptr;
  createVariadicParametersConverter(run->stdlib(), *run->wrappers, *run->helper)->run(run->programs());
  return run;
}

// The last call or new expression of the main program, as text.
parser::Node* lastCall(LoweringRun& run, NodeKind kind) {
  // A call is listed before the calls among its arguments, so with nested calls the last one found
  // is an inner one.
  auto found = ofKind(run.main(), kind);
  return found.empty() ? nullptr : found.back();
}

TEST(VariadicParameters, ArgumentsInTheVariadicPositionArePackedIntoOneArray) {
  struct Case {
    const char* call;
    const char* packed;
  };
  // f(1) still passes an array, an empty one. xs already is an int[] and goes through unwrapped,
  // while the external e is packed as an element.
  const Case cases[] = {
      {"f(1, 2, 3);", "f(1, [2, 3])"}, {"f(1);", "f(1, [])"},     {"f(1, 2);", "f(1, [2])"},
      {"f(1, e);", "f(1, [e])"},       {"f(1, xs);", "f(1, xs)"}, {"g(x, y);", "g([x], y)"},
  };
  for (const Case& c : cases) {
    auto run = packed(c.call);
    ASSERT_TRUE(run) << c.call;
    EXPECT_EQ(text(lastCall(*run, NodeKind::CallExpression)), c.packed) << c.call;
  }
}

TEST(VariadicParameters, ThePackedCalleeTakesAnArrayInPlaceOfTheVariadicParameter) {
  auto run = packed("f(1, 2, 3);");
  ASSERT_TRUE(run);
  auto& call = static_cast<parser::CallExpression&>(*lastCall(*run, NodeKind::CallExpression));
  const KelvType type = global_annotation::getTypeOrNone(*call.callee);
  EXPECT_FALSE(type.hasVariadicParameter());
  ASSERT_EQ(type.getParameterCount(), 2u);
  const KelvType intArray = (*type.getParameterTypes(2))[1];
  EXPECT_TRUE(intArray.isArray());
  EXPECT_EQ(intArray.getArrayElement(), KelvType::intType());
  ASSERT_EQ(call.arguments.size(), 2u);
  EXPECT_EQ(global_annotation::getTypeOrNone(*call.arguments[1]), intArray);
  // Packing moves nodes: the new array must name the call as its parent, and each element the
  // array instead of the call.
  EXPECT_EQ(call.arguments[1]->parent, &call);
  auto& array = static_cast<parser::ArrayExpression&>(*call.arguments[1]);
  for (auto& element : array.elements) EXPECT_EQ(element->parent, &array);
}

// The descriptors a generic callee takes are passed by its type arguments, added later.
TEST(VariadicParameters, APackedGenericCalleeKeepsItsTypeArguments) {
  auto run = packed("int count<T>(...T items) { return 0; }\ncount<string>(y, y);\n");
  ASSERT_TRUE(run);
  auto& call = static_cast<parser::CallExpression&>(*lastCall(*run, NodeKind::CallExpression));
  EXPECT_EQ(call.arguments.size(), 1u);
  const KelvType type = global_annotation::getTypeOrNone(*call.callee);
  EXPECT_FALSE(type.hasVariadicParameter());
  ASSERT_TRUE(type.hasTypeArguments());
  ASSERT_EQ(type.getTypeArguments()->size(), 1u);
  EXPECT_EQ((*type.getTypeArguments())[0].type, KelvType::stringType());
}

TEST(VariadicParameters, AnArrayPassedWholeLeavesTheCalleeVariadic) {
  auto run = packed("f(1, xs);");
  ASSERT_TRUE(run);
  auto& call = static_cast<parser::CallExpression&>(*lastCall(*run, NodeKind::CallExpression));
  EXPECT_TRUE(global_annotation::getTypeOrNone(*call.callee).hasVariadicParameter());
}

TEST(VariadicParameters, NewOfAVariadicConstructorIsPackedCallsThroughExternalsAreNot) {
  auto run = packed("Bag b = new Bag(\"a\", \"b\");\ne(1, 2);\n");
  ASSERT_TRUE(run);
  EXPECT_EQ(text(lastCall(*run, NodeKind::NewExpression)), R"(new Bag(["a", "b"]))");
  EXPECT_EQ(text(lastCall(*run, NodeKind::CallExpression)), "e(1, 2)");
}

TEST(VariadicParameters, InnerCallsArePackedBeforeTheCallsHoldingThem) {
  auto run = packed("int h(...int rest) { return 0; }\nf(h(1, 2), h());\n");
  ASSERT_TRUE(run);
  EXPECT_EQ(text(lastCall(*run, NodeKind::CallExpression)), "h([])");
  // The order is f, h(1, 2), h(), so size minus 3 picks the outer call.
  auto calls = ofKind(run->main(), NodeKind::CallExpression);
  EXPECT_EQ(text(calls[calls.size() - 3]), "f(h([1, 2]), [h([])])");
}

}  // namespace
}  // namespace kelv::frontend::testing
