// The helper functions the conversions generate: array conversions, enumeration checks and the
// wrappers between callbacks and JavaScript functions.
#include <gtest/gtest.h>

#include "frontend/type/creation/type_creator.h"
#include "tests/frontend/lower/services/conversions/conversion_support.h"

namespace kelv::frontend::testing {
namespace {

using ExpressionPtr = std::unique_ptr<parser::Expression>;
using Statements = std::vector<std::unique_ptr<parser::Statement>>;

// The generator rewrites the initializer through its slot and may put extra statements into the
// list. The conversions tested here must work as a single expression, so the list has to stay
// empty.
void convertInitializer(ConversionRun& run, const std::string& name, const KelvType& target) {
  Statements statements;
  run.conversions->convert(initializerOf(run.main(), name), target, &statements, 0);
  EXPECT_TRUE(statements.empty());
}

std::string helperName(const parser::FunctionDeclaration& function) { return function.name->name.str(); }

// Equal target types share a helper, and helpers come out in the order in which their types were
// first used: the one for int[] serves a and b, the next one for int[][] serves c.
TEST(ArrayConversion, OneHelperPerTypeCommittedByFinish) {
  auto run = conversionRun("external e;\nvar a = e;\nvar b = e;\nvar c = e;\n");
  ASSERT_TRUE(run);
  const KelvType ints = TypeCreator::makeArray(KelvType::intType(), 1, NoVariance);
  const KelvType matrix = TypeCreator::makeArray(KelvType::intType(), 2, NoVariance);
  convertInitializer(*run, "a", ints);
  convertInitializer(*run, "b", ints);
  convertInitializer(*run, "c", matrix);
  EXPECT_TRUE(helperFunctions(*run).empty()) << "helpers go into the tree only at finish";
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  ASSERT_EQ(helpers.size(), 2u);
  const std::string call = js(initializerOf(run->main(), "a").get());
  EXPECT_EQ(call, js(initializerOf(run->main(), "b").get()));
  // Searched for as a part of the text, since the converted expression may wrap the helper call in
  // something else.
  EXPECT_NE(call.find(helperName(*helpers[0]) + "(e)"), std::string::npos) << call;
  EXPECT_NE(js(initializerOf(run->main(), "c").get()).find(helperName(*helpers[1]) + "(e)"), std::string::npos);
}

// One helper covers both dimensions with nested loops. Only the outermost value may be null or
// undefined, which becomes an empty array; an inner null fails the array test and throws. The
// element test (x | 0) === x accepts 32-bit integers only: 1.5 | 0 is 1, which differs from 1.5,
// so that element throws.
TEST(ArrayConversion, ANonArrayOrABadElementThrowsAtEveryLevel) {
  auto run = conversionRun("external e;\nvar a = e;\n");
  ASSERT_TRUE(run);
  convertInitializer(*run, "a", TypeCreator::makeArray(KelvType::intType(), 2, NoVariance));
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  ASSERT_EQ(helpers.size(), 1u);
  std::string body = js(helpers[0]->body.get());
  // Internal names differ from run to run of the builder: compare the shape with them masked.
  std::string shape;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // A < directly followed by a letter starts an internal name, and the letters after it are
    // swallowed into one N. The comparison operator is followed by a space and is kept, so (<a <
    // <b) becomes (N < N).
    if (body[i] == '<' && i + 1 < body.size() && std::isalpha(static_cast<unsigned char>(body[i + 1]))) {
      shape += "N";
      while (i + 1 < body.size() && std::isalpha(static_cast<unsigned char>(body[i + 1]))) ++i;
    } else {
      shape += body[i];
    }
  }
  // The message names the whole target type at every level, so a bad inner element is also
  // reported against int[][]. The backslashes are part of the printed text, because js prints
  // string literals raw.
  const std::string failure = "throw new Error('Cannot cast `external\\' to `int[][]\\'');";
  EXPECT_EQ(shape,
            "{ if (N == null) { return []; } "
            "if !({}.toString.call(N) == '[object Array]') { " +
                failure +
                " } "
                "for (var N = 0, N = (N.length | 0); (N < N); ++N) { var N = N[N]; "
                "if !({}.toString.call(N) == '[object Array]') { " +
                failure +
                " } "
                "for (var N = 0, N = (N.length | 0); (N < N); ++N) { var N = N[N]; "
                "if !((N | 0) === N) { " +
                failure +
                " } } } "
                "return N; }");
}

// The two optional types differ only in the second argument of makeOptional. With 0 the element
// test lets null alone through by ===, so undefined goes on to the integer test and fails it; with
// 2 it uses == and lets both through.
TEST(ArrayConversion, OptionalElementsAcceptEmptyValues) {
  auto run = conversionRun("external e;\nvar a = e;\nvar b = e;\n");
  ASSERT_TRUE(run);
  convertInitializer(*run, "a",
                     TypeCreator::makeArray(TypeCreator::makeOptional(KelvType::intType(), 0), 1, NoVariance));
  convertInitializer(*run, "b",
                     TypeCreator::makeArray(TypeCreator::makeOptional(KelvType::intType(), 2), 1, NoVariance));
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  ASSERT_EQ(helpers.size(), 2u);
  EXPECT_NE(js(helpers[0]->body.get()).find(" === null) || "), std::string::npos) << js(helpers[0]->body.get());
  EXPECT_NE(js(helpers[1]->body.get()).find(" == null) || "), std::string::npos) << js(helpers[1]->body.get());
}

TEST(CallbackToExternal, TheCallbackIsEvaluatedOnceWhenWrapped) {
  auto run = conversionRun("void take(int n) {}\nvoid(int) cb = take;\nvar w = cb;\nvar v = cb;\n");
  ASSERT_TRUE(run);
  // Makes sure the checker typed the initializer as a callback, since that is what leads to a
  // wrapper being generated.
  const KelvType type = global_annotation::getTypeOrNone(*initializerOf(run->main(), "w"));
  ASSERT_EQ(type.getTag(), KelvType::Callable);
  convertInitializer(*run, "w", KelvType::externalType());
  convertInitializer(*run, "v", KelvType::externalType());
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  ASSERT_EQ(helpers.size(), 1u) << "one factory per callback type";
  const std::string factory = helperName(*helpers[0]);
  // The callback expression appears once, as the argument of the factory. The factory body then
  // uses its parameter as often as it needs without evaluating the expression again.
  EXPECT_NE(js(initializerOf(run->main(), "w").get()).find(factory + "(cb)"), std::string::npos);
  // The factory receives the callback; the wrapper it returns converts the argument and calls it.
  const std::string f = js(helpers[0]->params[0].get());
  const std::string body = js(helpers[0]->body.get());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // null callback is handed back as it is and gets no wrapper.
  EXPECT_EQ(body.rfind("{ if (" + f + " == null) { return " + f + "; } return function (", 0), 0u) << body;
  // The wrapper passes on the this value that JavaScript called it with.
  EXPECT_NE(body.find(f + ".call(this, "), std::string::npos) << body;
  EXPECT_NE(body.find("| 0) === "), std::string::npos) << "the int argument is tested: " << body;
}

TEST(CallbackToExternal, VariadicCallbacksCollectTheirArguments) {
  auto run = conversionRun(
      "void rest(...string s) {}\nbool mixed(int a, ...string s) { return true; }\n"
      "void(...string) onlyRest = rest;\nbool(int, ...string) middle = mixed;\n"
      "var a = onlyRest;\nvar b = middle;\n");
  ASSERT_TRUE(run);
  convertInitializer(*run, "a", KelvType::externalType());
  convertInitializer(*run, "b", KelvType::externalType());
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  std::string rest, middle;
  // The factories are recognized by their text and not by their position, so other helpers in the
  // list do no harm. If one is not found, its string stays empty and the searches below fail.
  for (auto* helper : helpers) {
    std::string body = js(helper->body.get());
    if (body.find("arguments.length") != std::string::npos) {
      middle = body;
    } else if (body.find("return function () ") != std::string::npos) {
      rest = body;
    }
  }
  // Only a variadic parameter: no parameters, every argument in one array.
  EXPECT_NE(rest.find("[].slice.call(arguments)"), std::string::npos) << rest;
  // One fixed parameter comes before the variadic one, so a call without arguments returns false,
  // the default of the bool result. For a call with 5, "x", "y" the fixed parameter is
  // arguments[0], which is 5, and the slice from index 1 collects "x" and "y".
  EXPECT_NE(middle.find("if (arguments.length < 1) { return false; }"), std::string::npos) << middle;
  EXPECT_NE(middle.find("arguments[0]"), std::string::npos) << middle;
  EXPECT_NE(middle.find("[].slice.call(arguments, 1)"), std::string::npos) << middle;
}

// Converters are numbered by first use: a and b share the one for toInt, and c gets the one for
// toCallback, whose result is a callback in turn.
TEST(ExternalToCallback, OneConverterPerTypeThatChecksTheFunctionAndItsResult) {
  auto run = conversionRun("external e;\nvar a = e;\nvar b = e;\nvar c = e;\n");
  ASSERT_TRUE(run);
  const KelvType toInt =
      TypeCreator::makeCallable(KelvType::intType(), {KelvType::stringType()}, {""}, KelvType::kNoVariadic);
  const KelvType toCallback = TypeCreator::makeCallable(toInt, {}, {}, KelvType::kNoVariadic);
  convertInitializer(*run, "a", toInt);
  convertInitializer(*run, "b", toInt);
  convertInitializer(*run, "c", toCallback);
  run->conversions->finish();
  auto helpers = helperFunctions(*run);
  ASSERT_EQ(helpers.size(), 2u);
  const std::string p = js(helpers[0]->params[0].get());
  const std::string body = js(helpers[0]->body.get());
  // The converter returns a new function straight away and tests nothing beforehand. The test for
  // a function sits inside that wrapper, so a value that is not a function shows up only when it
  // is called, and the call then returns 0, the default of the int result.
  EXPECT_EQ(body.rfind("{ return unsafe_cast(function (", 0), 0u) << body;
  EXPECT_NE(body.find("if !(typeof unsafe_cast(" + p + ") == 'function') { return 0; }"), std::string::npos) << body;
  EXPECT_NE(body.find("| 0) === "), std::string::npos) << body;
  // A callback result gets a level of its own; the outer one keeps null for a non-function.
  const std::string nested = js(helpers[1]->body.get());
  EXPECT_NE(nested.find(" : null);"), std::string::npos) << nested;
  // The search starts at position 20 to skip the outer return, which begins at position 2, so a
  // match proves that there is a second wrapper inside.
  EXPECT_NE(nested.find("return unsafe_cast(function (", 20), std::string::npos) << nested;
}

}  // namespace
}  // namespace kelv::frontend::testing
