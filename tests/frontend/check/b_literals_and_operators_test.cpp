/*
 * Pins how numeric literals get their types and how the type-check helper judges operators. The
 * literal tests call free functions on hand-made nodes. The helper tests parse a short expression
 * for its shape and position, but pass most operand types as arguments, so names such as x and y
 * need no declaration. Diagnostics collect in one reporter per test, which is cleared before a
 * step that counts or indexes them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "frontend/check/numeric_literals.h"
#include "frontend/check/typecheck_helper.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "tests/frontend/check/b_rules_support.h"

namespace kelv::frontend::testing {
namespace {

using T = KelvType;

// The suffix is a field of its own, so "5L" is given as value 5 and suffix L.
std::unique_ptr<parser::NumericLiteral> literal(const std::string& value, const std::string& suffix = "") {
  auto node = std::make_unique<parser::NumericLiteral>();
  node->value = value;
  node->suffix = suffix;
  return node;
}

TEST(NumericLiteralTest, TypesByValueAndSuffix) {
  struct Case {
    std::string value, suffix;
    bool negated;
    std::string expected;
  };
  // A literal without a suffix gets each type that can hold it, in order of preference. Negating 1
  // drops the unsigned types, negating 0 drops none. Double goes missing at 2^53
  // (9007199254740992) and returns as the only choice at 2^64. 2^63 fits only unsigned long, or
  // only long when negated. A suffix leaves a single type.
  const std::vector<Case> cases{
      {"5", "", false, "int,unsigned int,double,long,unsigned long,byte,signed byte,short,unsigned short"},
      {"1", "", true, "int,double,long,signed byte,short"},
      {"0", "", true, "int,unsigned int,double,long,unsigned long,byte,signed byte,short,unsigned short"},
      {"3000000000", "", false, "unsigned int,double,long,unsigned long"},
      {"1152921504606846976", "", false, "long,unsigned long"},
      {"9007199254740992", "", false, "long,unsigned long"},
      {"9223372036854775807", "", false, "long,unsigned long"},  // rounds to 2^63 as a double
      {"9223372036854775808", "", false, "unsigned long"},
      {"9223372036854775808", "", true, "long"},
      {"18446744073709551615", "", false, "unsigned long"},
      {"18446744073709551616", "", false, "double"},
      {"2.5", "", false, "double"},
      {"1e400", "", false, "double"},
      {"5", "L", false, "long"},
      {"5", "UL", false, "unsigned long"},
      {"2", "f", false, "float"},
      {"2", "D", false, "double"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(listText(typeOfNumericLiteral(*literal(c.value, c.suffix), c.negated)), c.expected)
        << (c.negated ? "-" : "") << c.value << c.suffix;
  }
}

// Bounds are inclusive, as with 65535 for char. Long and double have no row and give false for
// every value tried, even 0, so false alone does not mean that a value is too large.
TEST(NumericLiteralTest, IntegerRangeTable) {
  EXPECT_TRUE(isInIntegerRange(T::signedByteType(), -128));
  EXPECT_FALSE(isInIntegerRange(T::signedByteType(), 128));
  EXPECT_TRUE(isInIntegerRange(T::unsignedIntType(), 4294967295LL));
  EXPECT_FALSE(isInIntegerRange(T::unsignedIntType(), -1));
  EXPECT_FALSE(isInIntegerRange(T::longType(), 0));  // no row
  EXPECT_TRUE(isInIntegerRange(T::charType(), 65535));
  EXPECT_FALSE(isInIntegerRange(T::charType(), 65536));
  EXPECT_EQ(integerRange(T::shortType()), (std::pair<std::int64_t, std::int64_t>{-32768, 32767}));
  EXPECT_FALSE(integerRange(T::doubleType()));
  EXPECT_FALSE(isValueInRange(T::doubleType(), 1.0));
  // Reads the longest numeric start and ignores the rest; text without one gives 0 instead of an
  // exception.
  EXPECT_DOUBLE_EQ(parseDouble("12abc"), 12.0);
  EXPECT_DOUBLE_EQ(parseDouble("abc"), 0.0);
}

// Helper checks over expressions parsed with the real parser.
class HelperTest : public RulesFixture {
 protected:
  void SetUp() override {
    // The base goes first, so that the fixture members dereferenced on the next line are ready
    // when the helper is built from them.
    RulesFixture::SetUp();
    helper_ = std::make_unique<TypeCheckHelper>(*stdlib_, *wrappers_, modifiers_, *utils_, *rules_);
  }
  // Takes the last statement of the parsed program and adds the semicolon itself. The returned
  // node has to stay valid across later parse calls, since one test parses an enum between
  // fetching a node and using it.
  parser::Expression& expression(const std::string& source) {
    parser::Program& program = parse(source + ";", false);
    auto* statement = dynamic_cast<parser::ExpressionStatement*>(program.body.back().get());
    if (statement == nullptr || !statement->expression)
      throw std::runtime_error(source + " parsed as " + program.body.back()->typeName());
    return *statement->expression;
  }
  // Throws with the real node type when the parser builds another shape than the test expects,
  // which tells more than a failed cast further on.
  template <typename Node>
  Node& as(const std::string& source) {
    parser::Expression& parsed = expression(source);
    auto* node = dynamic_cast<Node*>(&parsed);
    if (node == nullptr) throw std::runtime_error(source + " parsed as " + parsed.typeName());
    return *node;
  }
  // Comparing the whole vector checks the number and the order of the reports along with their
  // codes.
  std::vector<std::uint32_t> codes() const {
    std::vector<std::uint32_t> out;
    for (const auto& error : reporter_.errors) out.push_back(error.code);
    return out;
  }

  // Declared before helper_, so it is destroyed after the helper that was given it.
  ModifiersResolver modifiers_;
  std::unique_ptr<TypeCheckHelper> helper_;
  common::ErrorReporter reporter_;
};

TEST_F(HelperTest, LiteralRangeChecks) {
  struct Case {
    std::string source;
    KelvType target;
    int expected;
    std::string value;
  };
  // The results are 0 for in range, 1 for out of range and 2 for no verdict, as with a fraction, a
  // suffix, a name or a double target. The sign counts before the comparison: 9223372036854775808
  // is too large for long, but with a minus it is exactly the lowest long. The value in the
  // message keeps all its digits and its sign.
  const std::vector<Case> cases{
      {"-128", T::signedByteType(), 0, ""},
      {"128", T::signedByteType(), 1, "128"},
      {"-129", T::signedByteType(), 1, "-129"},
      {"65", T::charType(), 0, ""},
      {"65536", T::charType(), 1, "65536"},
      {"5", T::longType(), 0, ""},
      {"5", T::unsignedLongType(), 0, ""},
      {"2147483648", T::intType(), 1, "2147483648"},
      {"4294967296", T::unsignedIntType(), 1, "4294967296"},
      {"9223372036854775807", T::longType(), 0, ""},
      {"9223372036854775808", T::longType(), 1, "9223372036854775808"},
      {"-9223372036854775808", T::longType(), 0, ""},
      {"18446744073709551616", T::unsignedLongType(), 1, "18446744073709551616"},
      {"1.5", T::intType(), 2, ""},
      {"1e300", T::doubleType(), 2, ""},
      {"x", T::intType(), 2, ""},
      {"5L", T::byteType(), 2, ""},
  };
  for (const Case& c : cases) {
    reporter_.clear();
    EXPECT_EQ(helper_->checkNumericLiteralRange(c.target, expression(c.source), reporter_), c.expected)
        << c.source << " as " << c.target.toString();
    // Only result 1 comes with a diagnostic; 0 and 2 must leave the reporter empty.
    if (c.expected == 1) {
      ASSERT_EQ(reporter_.errors.size(), 1u) << c.source;
      EXPECT_EQ(reporter_.errors[0].message,
                "Computed value `" + c.value + "' is out of range for type `" + c.target.toString() + "'");
    } else {
      EXPECT_TRUE(reporter_.errors.empty()) << c.source;
    }
  }
}

TEST_F(HelperTest, BitwiseAndShiftOperands) {
  struct Case {
    std::string source;
    KelvType left, right;
    std::string expected;  // result text, or the error code reported
  };
  const KelvType color = typeOf("Color");
  // Bitwise operators and shifts give int even for long operands; >>> on int gives unsigned int.
  // Two bools give bool under & but are refused by shifts with 5015. An assignment keeps the type
  // of its left side, so Integer32 |= int stays Integer32. Two operands of the same enum combine
  // to int.
  const std::vector<Case> cases{
      {"x << 2", T::intType(), T::intType(), "int"},
      {"x >>> 2", T::intType(), T::intType(), "unsigned int"},
      {"x << n", T::intType(), T::intType(), "int"},
      {"x >> n", T::longType(), T::intType(), "int"},
      {"x & y", T::intType(), T::intType(), "int"},
      {"x & y", T::intType(), T::stringType(), "error 5000"},
      {"x & y", T::unsignedIntType(), T::intType(), "int"},
      {"x ^ y", T::longType(), T::charType(), "int"},
      {"x | y", T::doubleType(), T::intType(), "error 5016"},
      {"x << y", T::intType(), T::doubleType(), "error 5016"},
      {"x & y", color, color, "int"},
      {"x & y", color, typeOf("System.Integer32"), "int"},
      {"true & false", T::boolType(), T::boolType(), "bool"},
      {"x & true", T::intType(), T::boolType(), "error 5016"},
      {"true << 1", T::boolType(), T::intType(), "error 5015"},
      {"a |= b", T::intType(), T::intType(), "int"},
      {"a |= b", typeOf("System.Integer32"), T::intType(), "Integer32"},
      {"b <<= 1", T::boolType(), T::intType(), "error 5015"},
      {"b &= c", T::boolType(), T::boolType(), "bool"},
  };
  for (const Case& c : cases) {
    reporter_.clear();
    const KelvType result = helper_->checkOperatorOperands(expression(c.source), c.left, c.right, reporter_);
    // An error result without a report falls through to the plain type text, which matches no
    // expected value, so a silent failure does not pass.
    const std::string text = result.isError() && !reporter_.errors.empty()
                                 ? "error " + std::to_string(reporter_.errors[0].code)
                                 : result.toString();
    EXPECT_EQ(text, c.expected) << c.source << " with " << c.left.toString() << ", " << c.right.toString();
    // When the operands are bad, one message is enough; a second would repeat the same mistake.
    EXPECT_LE(reporter_.errors.size(), 1u) << c.source;
  }
}

TEST_F(HelperTest, OperandDiagnosticsNameTheFailingSide) {
  auto& rightFails = as<parser::BinaryExpression>("x & yy");
  helper_->checkOperatorOperands(rightFails, T::intType(), T::stringType(), reporter_);
  // ASSERT rather than EXPECT, because the next line indexes into the errors.
  ASSERT_EQ(reporter_.errors.size(), 1u);
  EXPECT_EQ(reporter_.errors[0].locations.at(0).startColumn, rightFails.right->getLocation().startColumn);

  reporter_.clear();
  auto& enums = as<parser::BinaryExpression>("x | y");
  // Has to run before typeOf("Other") below, which looks the enum up by name.
  parse("enum Other { A }");
  helper_->checkOperatorOperands(enums, typeOf("Color"), typeOf("Other"), reporter_);
  ASSERT_EQ(codes(), std::vector<std::uint32_t>{5000});
  EXPECT_EQ(reporter_.errors[0].message, "Cannot convert `Color' to `Other'");
  // For two different enums the left operand is the one marked, whereas the string above was
  // marked on the right.
  EXPECT_EQ(reporter_.errors[0].locations.at(0).startColumn, enums.left->getLocation().startColumn);

  reporter_.clear();
  helper_->checkOperatorOperands(as<parser::BinaryExpression>("true << 1"), T::boolType(), T::intType(), reporter_);
  EXPECT_EQ(reporter_.errors.at(0).message, "`<<' cannot be applied to type `bool'");
}

TEST_F(HelperTest, NullCoalescing) {
  auto& node = as<parser::BinaryExpression>("n ?? d");
  // The nullable comes off the left side before the common type is sought, so int? and int give
  // int.
  EXPECT_EQ(helper_->checkNullCoalescing(node, TypeCreator::makeNullable(T::intType()), T::intType(), reporter_)
                .resolveTypeList(),
            T::intType());
  // A left side that can never be null makes the operator pointless, and that is an error, not a
  // warning.
  EXPECT_TRUE(helper_->checkNullCoalescing(node, T::intType(), T::intType(), reporter_).isError());
  EXPECT_EQ(codes(), std::vector<std::uint32_t>{5202});
  reporter_.clear();
  helper_->checkNullCoalescing(node, TypeCreator::makeNullable(T::intType()), T::stringType(), reporter_);
  EXPECT_EQ(codes(), std::vector<std::uint32_t>{5045});  // no fallback to external here

  reporter_.clear();
  auto& assignment = as<parser::AssignmentExpression>("s ?= v");
  EXPECT_TRUE(
      helper_->checkNullCoalescingAssignment(assignment, T::stringType(), T::stringType(), reporter_).isError());
  EXPECT_EQ(codes(), std::vector<std::uint32_t>{5039});
  EXPECT_EQ(reporter_.errors[0].locations.at(0).startColumn, assignment.left->getLocation().startColumn);
  reporter_.clear();
  const KelvType nullableString = TypeCreator::makeNullable(T::stringType());
  // The assignment yields the type of its left side, nullable included, not the type of the value.
  EXPECT_EQ(helper_->checkNullCoalescingAssignment(assignment, nullableString, T::stringType(), reporter_),
            nullableString);
  // External is accepted on the left without being nullable.
  EXPECT_EQ(helper_->checkNullCoalescingAssignment(assignment, T::externalType(), T::intType(), reporter_),
            T::externalType());
  EXPECT_TRUE(reporter_.errors.empty());
}

TEST_F(HelperTest, InstanceOf) {
  auto& node = as<parser::BinaryExpression>("o instanceof T");
  // The check reads the symbol and the type from the right operand, and nothing has linked this
  // tree, so the test sets both by hand.
  global_annotation::setSymbol(*node.right, symbol("Animal"));
  global_annotation::setType(*node.right, typeOf("Animal"));
  EXPECT_EQ(helper_->typeOfInstanceOf(node, reporter_), T::boolType());
  global_annotation::setType(*node.right, T::externalType());
  // Clears the symbol left from the first step, so that an external type has to be enough by
  // itself.
  global_annotation::setSymbol(*node.right, nullptr);
  EXPECT_EQ(helper_->typeOfInstanceOf(node, reporter_), T::boolType());
  global_annotation::setType(*node.right, T::intType());
  EXPECT_TRUE(helper_->typeOfInstanceOf(node, reporter_).isError());
  EXPECT_EQ(codes(), std::vector<std::uint32_t>{5001});
}

TEST_F(HelperTest, CharArithmeticAndNarrowResults) {
  using B = parser::BinaryExpression;
  auto& sum = as<parser::BinaryExpression>("c + 1");
  // The literal's type is a list of candidates starting with int, not a single type; the char
  // rules have to accept such a list on either side.
  const KelvType one = typeOfNumericLiteral(static_cast<parser::NumericLiteral&>(*sum.right), false);
  EXPECT_EQ(helper_->typeOfCharArithmetic(B::Add, T::charType(), one, *sum.right, reporter_), T::charType());
  EXPECT_EQ(helper_->typeOfCharArithmetic(B::Add, one, T::charType(), *sum.right, reporter_), T::charType());
  EXPECT_EQ(helper_->typeOfCharArithmetic(B::Add, T::charType(), T::byteType(), *sum.right, reporter_), T::charType());
  // None means that the char rule does not apply and nothing was reported, as for * or for two
  // ints. An error type means that it does apply and the other operand is wrong.
  EXPECT_TRUE(helper_->typeOfCharArithmetic(B::Mul, T::charType(), T::intType(), *sum.right, reporter_).isNone());
  EXPECT_TRUE(helper_->typeOfCharArithmetic(B::Add, T::intType(), T::intType(), *sum.right, reporter_).isNone());
  EXPECT_TRUE(helper_->typeOfCharArithmetic(B::Sub, T::charType(), T::stringType(), *sum.right, reporter_).isError());
  EXPECT_EQ(codes(), std::vector<std::uint32_t>{5000});

  // The types are the same in all three calls, so only the form of the right operand decides. The
  // plain literal 1 keeps the narrow byte, while n.m and -1, a unary expression over a literal,
  // give the wide int.
  auto& withLiteral = as<parser::BinaryExpression>("b + 1");
  EXPECT_EQ(helper_->narrowOrWideResult(withLiteral, T::byteType(), T::intType(), T::byteType(), T::intType()),
            T::byteType());
  auto& withName = as<parser::BinaryExpression>("b + n.m");
  EXPECT_EQ(helper_->narrowOrWideResult(withName, T::byteType(), T::intType(), T::byteType(), T::intType()),
            T::intType());
  auto& negated = as<parser::BinaryExpression>("b + -1");
  EXPECT_EQ(helper_->narrowOrWideResult(negated, T::byteType(), T::intType(), T::byteType(), T::intType()),
            T::intType());
}

TEST_F(HelperTest, OperandTypeTests) {
  struct Case {
    KelvType type;
    bool arithmetic, relational;
  };
  // Bool can be compared but not calculated with. A nullable int counts like int, and an enum
  // passes both tests. A callable passes only with the result type external, not int, while an
  // external array fails although external itself passes.
  const std::vector<Case> cases{
      {T::intType(), true, true},
      {T::stringType(), true, true},
      {T::externalType(), true, true},
      {T::boolType(), false, true},
      {T::voidType(), false, false},
      {typeOf("Animal"), false, false},
      {TypeCreator::makeArray(T::intType(), 1, NoVariance), false, false},
      {T::externalArrayType(), false, false},
      {typeOf("Color"), true, true},
      {TypeCreator::makeNullable(T::intType()), true, true},
      {callable(T::externalType(), {}), true, true},
      {callable(T::intType(), {}), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeCheckHelper::isArithmeticOperandType(c.type), c.arithmetic) << c.type.toString();
    EXPECT_EQ(TypeCheckHelper::isRelationalOperandType(c.type), c.relational) << c.type.toString();
  }
  EXPECT_TRUE(TypeCheckHelper::isPrimitiveArrayOrCallable(T::intType()));
  EXPECT_FALSE(TypeCheckHelper::isPrimitiveArrayOrCallable(typeOf("Animal")));
}

}  // namespace
}  // namespace kelv::frontend::testing
