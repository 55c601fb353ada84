/*
 * Pins which types convert to which, implicitly or by an explicit cast, and what is reported when
 * they do not. Most tests are tables of source, target and answer that expectImplicit and
 * expectCast run through the rules object of the fixture. The pairs often come in both directions,
 * because conversion is not symmetric. The report tests at the end hand the rules an error
 * reporter and compare codes and messages, clearing the reporter between steps.
 */
#include <gtest/gtest.h>

#include "frontend/check/primitive_conversions.h"
#include "parser/ast/nodes.h"
#include "tests/frontend/check/b_rules_support.h"

namespace kelv::frontend::testing {
namespace {

using T = KelvType;

struct Case {
  KelvType from;
  KelvType to;
  bool expected;
};

class ConversionRulesTest : public RulesFixture {
 protected:
  // Uses EXPECT, so one wrong pair does not hide the rest of the table; the message names the pair
  // that failed.
  void expectImplicit(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(rules_->isImplicitlyConvertible(c.from, c.to), c.expected)
          << c.from.toMessageString() << " -> " << c.to.toMessageString();
    }
  }
  // The message is written in cast syntax, the target in parentheses before the source.
  void expectCast(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(rules_->checkExplicitCast(c.from, c.to), c.expected)
          << "(" << c.to.toMessageString() << ") " << c.from.toMessageString();
    }
  }
};

// External is lopsided: int converts to it and back, long and float convert in neither direction,
// and char can be reached from it but does not convert to it.
TEST_F(ConversionRulesTest, PrimitivesAndExternal) {
  expectImplicit({
      {T::intType(), T::longType(), true},
      {T::intType(), T::floatType(), true},
      {T::intType(), T::doubleType(), true},
      {T::intType(), T::externalType(), true},
      {T::longType(), T::externalType(), false},
      {T::unsignedLongType(), T::externalType(), false},
      {T::floatType(), T::externalType(), false},
      {T::charType(), T::externalType(), false},
      {T::externalType(), T::intType(), true},
      {T::externalType(), T::doubleType(), true},
      {T::externalType(), T::boolType(), true},
      {T::externalType(), T::stringType(), true},
      {T::externalType(), T::longType(), false},
      {T::externalType(), T::floatType(), false},
      {T::externalType(), T::charType(), true},  // the table lists external among the sources of char
      {T::doubleType(), T::intType(), false},
      {T::intType(), T::autoType(), true},
  });
}

// Null needs a nullable target and void needs an existent one; neither wrapper stands in for the
// other. External converts to plain int but not to nullable int, while nullable int does convert
// to external.
TEST_F(ConversionRulesTest, NullableAndExistent) {
  const KelvType dog = typeOf("Dog");
  const KelvType animal = typeOf("Animal");
  expectImplicit({
      {T::nullType(), nullable(dog), true},
      {T::nullType(), existent(nullable(dog)), true},
      {T::nullType(), dog, false},
      {T::voidType(), existent(T::intType()), true},
      {T::voidType(), nullable(T::intType()), false},
      {T::externalType(), nullable(T::intType()), false},
      {nullable(dog), dog, false},
      {nullable(dog), existent(nullable(dog)), true},
      {existent(nullable(dog)), nullable(dog), false},
      {dog, nullable(animal), true},
      {nullable(T::intType()), T::externalType(), true},
  });
  // A cast takes off one outer wrapper and does nothing more at the same time: the existent
  // nullable Dog casts to nullable Dog but not to nullable Animal.
  expectCast({
      {nullable(dog), dog, true},
      {existent(nullable(dog)), nullable(dog), true},
      {existent(nullable(dog)), nullable(animal), false},
      {existent(dog), nullable(dog), false},
  });
}

// Type arguments must match exactly unless the target states a variance. A target with
// DescendVariance over Animal accepts a List of Dog, and one with AscendVariance over Dog accepts
// a List of Animal. Arrays follow the same rule, and variance does not make up for a different
// number of dimensions.
TEST_F(ConversionRulesTest, ClassesGenericVarianceAndArrays) {
  const KelvType dog = typeOf("Dog");
  const KelvType animal = typeOf("Animal");
  const KelvType listOfDog = instance("List", {dog});
  expectImplicit({
      {dog, animal, true},
      {animal, dog, false},
      {typeOf("Cat"), dog, false},
      {listOfDog, instance("List", {animal}), false},
      {listOfDog, withVariance("List", animal, DescendVariance), true},
      {instance("List", {animal}), withVariance("List", dog, AscendVariance), true},
      {listOfDog, withVariance("List", animal, AscendVariance), false},
      {array(dog), array(animal, 1, DescendVariance), true},
      {array(dog), array(animal), false},
      {array(animal), array(dog, 1, AscendVariance), true},
      {array(dog, 2), array(animal, 1, DescendVariance), false},
  });
}

// Results may narrow and parameters may widen: a callable that takes an Animal and returns a Dog
// serves where a Dog goes in and an Animal is expected back, not the other way round. The
// parameter counts must agree, and so must the third argument of callable. Conversion to external
// depends on the result type too, so a callable returning long is refused just as long itself is.
TEST_F(ConversionRulesTest, Callables) {
  const KelvType dog = typeOf("Dog");
  const KelvType animal = typeOf("Animal");
  expectImplicit({
      {callable(dog, {animal}), callable(animal, {dog}), true},
      {callable(animal, {dog}), callable(dog, {animal}), false},
      {callable(T::voidType(), {T::intType()}), callable(T::voidType(), {T::intType(), T::intType()}), false},
      {callable(T::voidType(), {array(T::intType())}, 0), callable(T::voidType(), {array(T::intType())}, 0), true},
      {callable(T::voidType(), {array(T::intType())}, 0), callable(T::voidType(), {array(T::intType())}), false},
      {callable(T::intType(), {T::stringType()}), T::externalType(), true},
      {callable(T::longType(), {}), T::externalType(), false},
  });
}

// Int and Integer32 convert both ways, but short is not widened on its way into Integer32. An
// array converts to external only if its elements do, hence int but not float. A nested external
// array of depth 2 fits int arrays of 2 or 3 dimensions but not of 1, so its depth is a lower
// bound.
TEST_F(ConversionRulesTest, WrapperClassesAndExternalWorld) {
  const KelvType integer32 = typeOf("System.Integer32");
  expectImplicit({
      {T::intType(), integer32, true},
      {integer32, T::intType(), true},
      {T::intType(), typeOf("System.Object"), true},
      {T::shortType(), integer32, false},
      {T::externalType(), typeOf("System.RegExp"), true},
      {typeOf("System.RegExp"), T::externalType(), true},
      {T::externalType(), instance("System.Array", {T::externalType()}), true},
      {T::externalType(), typeOf("Animal"), false},
      {array(T::intType()), T::externalType(), true},
      {array(T::floatType()), T::externalType(), false},
      {T::externalArrayType(), T::externalType(), true},
      {T::nestedExternalArray(2), array(T::intType(), 2), true},
      {T::nestedExternalArray(2), array(T::intType(), 3), true},
      {T::nestedExternalArray(2), array(T::intType(), 1), false},
      {T::nestedExternalArray(2), T::externalType(), true},
  });
}

TEST_F(ConversionRulesTest, TypeLists) {
  T::TypeSet members;
  // Long goes in first and does not convert to external, so the first case below passes only if
  // the search goes on past the first member.
  members.addUnique(T::longType());
  members.addUnique(T::intType());
  const KelvType list = TypeCreator::makeTypeList(std::move(members));
  expectImplicit({
      {list, T::externalType(), true},  // through int, the second member
      {list, T::stringType(), false},
      {T::intType(), list, true},
      {T::stringType(), list, false},
  });
}

// Casts go down a hierarchy and to an interface, but not between siblings such as Cat and Dog.
// They are as one-sided as implicit conversions: int casts to bool, bool does not cast to int. For
// external, the element type decides: an array of int is allowed, an array of long is not.
TEST_F(ConversionRulesTest, ExplicitCasts) {
  const KelvType dog = typeOf("Dog");
  const KelvType animal = typeOf("Animal");
  const KelvType color = typeOf("Color");
  expectCast({
      {animal, dog, true},
      {animal, typeOf("IPet"), true},
      {typeOf("Cat"), dog, false},
      {color, T::intType(), true},
      {color, T::boolType(), false},
      {T::externalType(), color, false},
      {T::intType(), T::boolType(), true},
      {T::intType(), T::stringType(), false},
      {T::doubleType(), T::intType(), true},
      {T::boolType(), T::intType(), false},
      {T::externalType(), array(T::intType()), true},
      {T::externalType(), array(T::longType()), false},
      {T::externalType(), callable(T::intType(), {T::stringType()}), true},
      {T::nullType(), T::intType(), false},
  });
}

// A walk up the base types that forgot where it had been would never end on these classes, so a
// lost guard shows as a hang or a stack overflow rather than a failed check.
TEST_F(ConversionRulesTest, CyclicHierarchiesEndWithoutConverting) {
  const KelvType loop1 = instance("Loop1", {T::intType()});
  const KelvType loop2 = instance("Loop2", {T::intType()});
  // Any answer will do; the checks must come back.
  rules_->isImplicitlyConvertible(loop1, loop2);
  rules_->checkExplicitCast(loop2, loop1);
  rules_->isImplicitlyConvertible(typeOf("Plain1"), typeOf("Plain2"));
  rules_->commonConversion(loop1, loop2);
  rules_->commonConversion(typeOf("Plain1"), typeOf("Animal"));
  // The one pair here with a fixed answer: going round the cycle must not count as reaching
  // Animal.
  EXPECT_FALSE(rules_->isImplicitlyConvertible(typeOf("Plain1"), typeOf("Animal")));
}

class ConversionReportTest : public ConversionRulesTest {
 protected:
  common::ErrorReporter reporter_;
  common::SourceLocation location_;

  // Holds only if exactly one error was reported since the last clear(), so each step that follows
  // another report has to clear the reporter first.
  const common::Diagnostic& only() {
    EXPECT_EQ(reporter_.errors.size(), 1u);
    return reporter_.errors.front();
  }
};

// Three codes tell the cases apart: 5206 for a nullable source, 5000 where no cast would help and
// 5016 where one is available, as from double to int.
TEST_F(ConversionReportTest, ConversionErrorTellsNullableFromCastable) {
  EXPECT_TRUE(rules_->reportConversionError(nullable(T::intType()), T::intType(), location_, reporter_).isError());
  EXPECT_EQ(only().code, 5206u);
  EXPECT_NE(only().message.find("Cannot convert nullable type (`int?') to `int'"), std::string::npos);
  EXPECT_NE(only().message.find("explicit cast to `int'"), std::string::npos);
  reporter_.clear();
  rules_->reportConversionError(existent(nullable(T::intType())), T::intType(), location_, reporter_);
  EXPECT_NE(only().message.find("nullable and existent type"), std::string::npos);
  reporter_.clear();
  rules_->reportConversionError(T::stringType(), T::intType(), location_, reporter_);
  EXPECT_EQ(only().code, 5000u);
  reporter_.clear();
  rules_->reportConversionError(T::doubleType(), T::intType(), location_, reporter_);
  EXPECT_EQ(only().code, 5016u);
  EXPECT_EQ(only().message, "Cannot convert `double' to `int'. A cast is available");
  reporter_.clear();
  // An error type on either side stays silent, so that one mistake does not set off a chain of
  // further messages.
  rules_->reportConversionError(T::errorType(), T::intType(), location_, reporter_);
  EXPECT_TRUE(reporter_.errors.empty());
}

TEST_F(ConversionReportTest, NoCommonConversion) {
  rules_->reportNoCommonConversion(T::stringType(), T::intType(), "-", location_, reporter_);
  EXPECT_EQ(only().code, 5045u);
  EXPECT_EQ(only().message, "No common conversion for `string' and `int' in operator '-'");
  reporter_.clear();
  // This pair gets a code of its own, 5046, unlike string and int above with 5045.
  rules_->reportNoCommonConversion(T::doubleType(), T::charType(), "??", location_, reporter_);
  EXPECT_EQ(only().code, 5046u);
  reporter_.clear();
  rules_->reportNoCommonConversion(T::stringType(), T::errorType(), "-", location_, reporter_);
  EXPECT_TRUE(reporter_.errors.empty());
}

// One cast cannot both drop the nullable and go down to Dog, so the message spells out two: first
// to Animal, then to Dog.
TEST_F(ConversionReportTest, InvalidCastSuggestsTheNonOptionalStep) {
  auto cast = std::make_unique<parser::CastExpression>();
  auto identifier = std::make_unique<parser::Identifier>();
  identifier->name = "pet";
  // Only the operand is filled in: the two types are passed as arguments, and the example in the
  // message prints the operand's source, here pet.
  cast->expression = std::move(identifier);
  rules_->reportInvalidCast(nullable(typeOf("Animal")), typeOf("Dog"), *cast, reporter_);
  EXPECT_EQ(only().code, 5209u);
  EXPECT_NE(only().message.find("Example: (Dog) (Animal) pet"), std::string::npos) << only().message;
  reporter_.clear();
  rules_->reportInvalidCast(T::stringType(), T::intType(), *cast, reporter_);
  EXPECT_EQ(only().code, 5000u);
}

}  // namespace
}  // namespace kelv::frontend::testing
