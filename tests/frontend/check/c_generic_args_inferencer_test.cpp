/*
 * Checks how the type arguments of a generic function are worked out from the types of a call's
 * arguments. One parsed call node serves every case: the fixture points its callee at the function
 * under test, builds that function's callable type and lets the inferencer rewrite it in place. A
 * binding is then read from the callable's return type, and a failure from the reporter. Reading
 * the errors does not clear them here, so tests that loop over cases clear the reporter before
 * each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/generic_args_inferencer.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/check/c_call_support.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend {
namespace {

// Each generic function returns T itself, so the return type after inference shows directly what T
// was bound to.
const char* const kSource = R"(
class List<T> { }
class Set<T> { }
T pick<T>(T a, T b) { return a; }
T first<T>(List<T> a, List<T> b) { return null; }
T element<T>(T[] a) { return null; }
T unwrap<T>(T? a) { return null; }
T member<T>(Set<T> a) { return null; }
int plain(int a) { return a; }
)";

class GenericArgsInferencerTest : public testing::TypeFixture {
 protected:
  void SetUp() override {
    // This call is only a carrier for the node; its literals play no part in the cases, which pass
    // their argument types separately.
    parse(std::string(kSource) + "var r = pick(1, 2);\n");
    stdlib_ = &library(false);
    wrappers_ = std::make_unique<PrimitiveWrapperMapper>(*stdlib_);
    utils_ = ITypeUtils::create(*stdlib_, *wrappers_);
    rules_ = std::make_unique<TypeConversionRules>(*wrappers_, *stdlib_, *utils_);
    inferencer_ = createGenericArgsInferencer(*utils_, *rules_);
    call_ = testing::nodesOf<parser::CallExpression>(*programs_.front()).front();
  }

  // The callable as the call visit hands it over: the function's own parameters standing in.
  KelvType inferFor(const std::string& function, const TypeVector& arguments) {
    auto declared = symbol(function);
    // The source calls pick, so the callee has to be pointed at the function of the case; the
    // expected messages name that function.
    global_annotation::setSymbol(*call_->callee, declared);
    KelvType callable = TypeCreator::typeOfSymbol(*declared);
    auto* declaration = parser::symbolNode<parser::FunctionDeclaration>(*declared);
    // A non-generic function such as plain skips this step and reaches the inferencer with its
    // declared type.
    if (callable.isGenericWithoutArguments())
      callable = utils_->instantiateWithOwnGenericParameters(callable, *declaration);
    // The callable is updated through this argument, which is why the local variable is returned
    // afterwards.
    inferencer_->infer(callable, *call_, arguments, reporter_);
    return callable;
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& error : reporter_.errors) texts.push_back(std::to_string(error.code) + " " + error.message);
    return texts;
  }

  KelvType list(const KelvType& element) { return instance("List", {element}); }
  static KelvType array(const KelvType& element, std::uint64_t dimensions) {
    return TypeCreator::makeArray(element, dimensions, NoVariance);
  }

  StdlibSymbols* stdlib_ = nullptr;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers_;
  std::unique_ptr<ITypeUtils> utils_;
  std::unique_ptr<TypeConversionRules> rules_;
  std::unique_ptr<IGenericArgsInferencer> inferencer_;
  parser::CallExpression* call_ = nullptr;
  common::ErrorReporter reporter_;
};

TEST_F(GenericArgsInferencerTest, BindsParametersFromTheArguments) {
  struct Case {
    const char* function;
    TypeVector arguments;
    KelvType returned;
  };
  // For pick, byte and short bind T to int, which is neither argument's type, and int with string
  // falls back to external. The member case passes a List<int> where Set<T> is declared and still
  // binds T to int.
  const std::vector<Case> cases = {
      {"pick", {KelvType::intType(), KelvType::intType()}, KelvType::intType()},
      // Top-level bindings widen to the first common type.
      {"pick", {KelvType::byteType(), KelvType::shortType()}, KelvType::intType()},
      {"pick", {KelvType::intType(), KelvType::stringType()}, KelvType::externalType()},
      {"element", {array(KelvType::intType(), 1)}, KelvType::intType()},
      // Class types with one argument each match whatever their classes.
      {"member", {instance("List", {KelvType::intType()})}, KelvType::intType()},
  };
  for (const Case& c : cases) {
    reporter_.clear();
    const KelvType inferred = inferFor(c.function, c.arguments);
    // Stops the whole test on a mismatch, since the next line reads a return type, which needs a
    // callable.
    ASSERT_EQ(inferred.getTag(), KelvType::Callable) << c.function;
    EXPECT_EQ(inferred.getReturnType(), c.returned) << c.function;
    // The streamed text is evaluated only when the expectation fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(messages().empty()) << c.function << ": " << messages().front();
  }
}

TEST_F(GenericArgsInferencerTest, NestedBindingsMustAgreeExactly) {
  // Here T sits inside List<T>, so int and short conflict, although a direct byte and short pair
  // widens to int in the test above.
  inferFor("first", {list(KelvType::intType()), list(KelvType::shortType())});
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "5060 Cannot infer argument type for the generic parameter `T' for `first' because there "
                            "is no common conversion between `int' and `short'"});
}

TEST_F(GenericArgsInferencerTest, ReportsParametersLeftUnbound) {
  const std::string unbound =
      "5059 Cannot infer argument type for the generic parameter `T' for `%s'. Try explicitly specifying the "
      "argument type for the call to the generic function";
  // Works on a copy of the template, so it can be filled in again for the next case, and returns a
  // single entry because exactly one error is expected per call.
  auto expected = [&unbound](const std::string& function) {
    std::string text = unbound;
    text.replace(text.find("%s"), 2, function);
    return std::vector<std::string>{text};
  };
  struct Case {
    const char* function;
    TypeVector arguments;
  };
  // In the first case T is not bound to int[] to make up for the extra dimension: T[] against a
  // two-dimensional int array leaves T unbound.
  const std::vector<Case> cases = {
      // The dimensions differ, so nothing binds.
      {"element", {array(KelvType::intType(), 2)}},
      // An optional parameter and a plain argument differ in shape.
      {"unwrap", {KelvType::intType()}},
      // A count that does not fit binds nothing.
      {"pick", {KelvType::intType()}},
  };
  for (const Case& c : cases) {
    reporter_.clear();
    inferFor(c.function, c.arguments);
    EXPECT_EQ(messages(), expected(c.function)) << c.function;
  }
}

TEST_F(GenericArgsInferencerTest, LeavesNonGenericCallsAlone) {
  // Built from the same symbol but never passed to the inferencer, so equality shows that the
  // callable came back unchanged.
  const KelvType before = TypeCreator::typeOfSymbol(*symbol("plain"));
  EXPECT_EQ(inferFor("plain", {KelvType::intType()}), before);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace kelv::frontend
