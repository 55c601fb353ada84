/*
 * Checks the typing rules of `for...in`, `foreach...in` and the `in` operator by handing chosen
 * operand types straight to the validator. The parsed program only supplies the syntax nodes that
 * get annotated and that errors are located at; the operand types come from each test. A check
 * shows its outcome in three places: the returned value, the types annotated on the loop variable,
 * and the errors in the shared reporter. Reading the errors also clears them, so each expectation
 * sees only what was reported since the previous reading.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/for_in_each_validator.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "tests/frontend/check/c_call_support.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend {
namespace {

using testing::nodesOf;

class ForInEachValidatorTest : public testing::TypeFixture {
 protected:
  void SetUp() override {
    // The spacing here fixes the columns expected in the tests: in the foreach line `auto` starts
    // at 9 and `c` at 19, so editing this text means updating those numbers.
    parse("for (auto k in c) ;\nforeach (auto v in c) ;\nvar b = k in c;\n");
    stdlib_ = &library(false);
    wrappers_ = std::make_unique<PrimitiveWrapperMapper>(*stdlib_);
    utils_ = ITypeUtils::create(*stdlib_, *wrappers_);
    rules_ = std::make_unique<TypeConversionRules>(*wrappers_, *stdlib_, *utils_);
    // The validator is given the same reporter that messages() reads and clears.
    validator_ = createForInEachTypeValidator(*stdlib_, *wrappers_, *rules_, reporter_);
    // Calling front() on an empty vector is undefined, so the source has to keep at least one node
    // of each of these three kinds.
    forIn_ = nodesOf<parser::ForInStatement>(*programs_.front()).front();
    forEach_ = nodesOf<parser::ForEachStatement>(*programs_.front()).front();
    in_ = nodesOf<parser::BinaryExpression>(*programs_.front()).front();
  }

  // Formats each error as its code, message and start column, then empties the reporter; a second
  // call in a row returns an empty list.
  std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& error : reporter_.errors) {
      // An error without a location is shown as @0, the same text as one that starts in the first
      // column.
      texts.push_back(std::to_string(error.code) + " " + error.message + " @" +
                      std::to_string(error.locations.empty() ? 0 : std::uint64_t{error.locations.front().startColumn}));
    }
    reporter_.clear();
    return texts;
  }

  static KelvType intArray() { return TypeCreator::makeArray(KelvType::intType(), 1, NoVariance); }

  StdlibSymbols* stdlib_ = nullptr;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers_;
  std::unique_ptr<ITypeUtils> utils_;
  std::unique_ptr<TypeConversionRules> rules_;
  // Declared before validator_, so it is still alive when the validator that was given it is
  // destroyed.
  common::ErrorReporter reporter_;
  std::unique_ptr<IForInEachTypeValidator> validator_;
  parser::ForInStatement* forIn_ = nullptr;
  parser::ForEachStatement* forEach_ = nullptr;
  parser::BinaryExpression* in_ = nullptr;
};

TEST_F(ForInEachValidatorTest, AutoKeysTakeTheContainersKeyType) {
  // The cast holds because the loop in the source declares its variable with `auto k`; a loop over
  // an existing variable would have another node here.
  auto& declaration = static_cast<parser::VariableDeclaration&>(*forIn_->left);
  EXPECT_TRUE(validator_->checkForIn(KelvType::autoType(), intArray(), *forIn_));
  EXPECT_EQ(global_annotation::getTypeOrNone(declaration), KelvType::intType());
  // The resolved type goes on the written `auto` node as well as on the declaration.
  EXPECT_EQ(global_annotation::getTypeOrNone(*declaration.type), KelvType::intType());
  EXPECT_TRUE(validator_->checkForIn(KelvType::autoType(), KelvType::externalType(), *forIn_));
  // The same declaration was annotated with int just above, so this also shows that a later check
  // replaces the earlier annotation.
  EXPECT_EQ(global_annotation::getTypeOrNone(declaration), KelvType::externalType());
  EXPECT_TRUE(messages().empty());
}

TEST_F(ForInEachValidatorTest, KeyTypeMismatches) {
  // Columns count from 0: the loop variable starts at 5, the container of `in` at 13.
  EXPECT_FALSE(validator_->checkForIn(KelvType::stringType(), intArray(), *forIn_));
  EXPECT_EQ(messages(),
            std::vector<std::string>{"5036 Left-hand side of 'in' operator expects type `int' or 'external' @5"});
  EXPECT_TRUE(validator_->checkForIn(KelvType::externalType(), intArray(), *forIn_));
  // The accepted key type follows the container: int passes as a key for int[] but fails for an
  // external container, where the message asks for string or external.
  EXPECT_FALSE(validator_->checkForIn(KelvType::intType(), KelvType::externalType(), *forIn_));
  EXPECT_EQ(messages(),
            std::vector<std::string>{"5036 Left-hand side of 'in' operator expects type `string' or 'external' @5"});
  // With a plain int on the right the error is about the container, so it is located at column 13
  // and not at the key.
  EXPECT_FALSE(validator_->checkInOperator(KelvType::stringType(), KelvType::intType(), *in_));
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "5037 Right-hand side for 'in' operator expects type 'external' or container (such as an "
                            "array or dictionary) @13"});
  // An operand that is already wrong stays silent.
  EXPECT_FALSE(validator_->checkForIn(KelvType::errorType(), intArray(), *forIn_));
  EXPECT_TRUE(messages().empty());
}

TEST_F(ForInEachValidatorTest, ElementChecks) {
  const std::string underlying =
      "5042 Left-hand side of 'in' operator in 'foreach...in' loop expects underlying container type (e.g. `int' "
      "for `int[]') @9";
  const std::string fromExternal =
      "5043 Left-hand side of 'in' operator in 'foreach...in' loop must have an implicit conversion from the "
      "'external' type if the right-hand side is 'external' @9";
  struct Case {
    KelvType element;
    KelvType container;
    std::vector<std::string> expected;
  };
  // The element test asks whether the container's element converts to the variable: int converts
  // to double, so a double variable over int[] passes, while a string one fails. An external
  // container accepts an int variable but not a long one. The nested external containers fail only
  // for `auto`, as the explicit int variable over the same array type passes.
  const std::vector<Case> cases = {
      {KelvType::stringType(), intArray(), {underlying}},
      {KelvType::doubleType(), intArray(), {}},
      {KelvType::longType(), KelvType::externalType(), {fromExternal}},
      {KelvType::intType(), KelvType::externalType(), {}},
      {KelvType::autoType(),
       KelvType::nestedExternalArray(1),
       {"282 Variables declared with 'auto' cannot be initialized by an empty array @9"}},
      {KelvType::intType(), KelvType::nestedExternalArray(1), {}},
      {KelvType::autoType(),
       KelvType::nestedExternalDictionary(1),
       {"283 Variables declared with 'auto' cannot be initialized by an empty container expression @9"}},
      {KelvType::intType(),
       KelvType::intType(),
       {"5037 Right-hand side for 'in' operator expects type 'external' or container (such as an array or "
        "dictionary) @19"}},
  };
  for (const Case& c : cases) {
    const KelvType result = validator_->checkForEach(c.element, c.container, *forEach_);
    // An empty expected list doubles as the mark of success: the result must be an error type
    // exactly when messages are expected.
    EXPECT_EQ(result.isError(), !c.expected.empty()) << c.element.toString() << " in " << c.container.toString();
    EXPECT_EQ(messages(), c.expected) << c.element.toString() << " in " << c.container.toString();
  }
}

TEST_F(ForInEachValidatorTest, AutoElementTakesTheElementType) {
  // Unlike checkForIn, which returns a bool, this returns a type, and success here is the none
  // type.
  EXPECT_TRUE(validator_->checkForEach(KelvType::autoType(), intArray(), *forEach_).isNone());
  auto& declaration = static_cast<parser::VariableDeclaration&>(*forEach_->left);
  EXPECT_EQ(global_annotation::getTypeOrNone(declaration), KelvType::intType());
  EXPECT_EQ(global_annotation::getTypeOrNone(*declaration.type), KelvType::intType());
}

}  // namespace
}  // namespace kelv::frontend
