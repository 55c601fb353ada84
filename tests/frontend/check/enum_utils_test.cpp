// Enumerator values: implicit values continue from the last one, the range is recorded only for one run of
// consecutive values, and the written literals carry the underlying type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/enum_utils.h"
#include "frontend/check/numeric_literals.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker.h"
#include "parser/ast/global_annotations.h"
#include "parser/parse.h"

namespace kelv::frontend {
namespace {

// Types literals as the checker does and nothing else.
class LiteralChecker final : public ITypeChecker {
 public:
  void check(Programs&) override {}
  std::unique_ptr<TypeConversionRules> releaseConversionRules() override { return nullptr; }
  std::unique_ptr<IOverloadChooser> releaseOverloadChooser() override { return nullptr; }
  std::unique_ptr<IEnumUtils> releaseEnumUtils() override { return nullptr; }
  KelvType typeOf(parser::Node*) override { return KelvType::noneType(); }
  KelvType typeOfIdentifier(parser::Identifier&) override { return KelvType::noneType(); }
  // Strips the unary operators around a literal and types the literal with its sign, so `-3` is
  // judged as a negative number and not as a minus applied to 3. An expression that doesn't end in
  // a numeric literal is typed as a string.
  KelvType typeOfExpression(std::unique_ptr<parser::Expression>& slot) override {
    parser::Expression* node = slot.get();
    bool negated = false;
    while (auto* unary = parser::nodeAs<parser::UnaryExpression>(node)) {
      // Flips the sign for a minus and leaves it for other unary operators: one minus gives true,
      // two give false again.
      negated = negated != (unary->op == parser::UnaryExpression::Minus);
      node = unary->argument.get();
    }
    auto* literal = parser::nodeAs<parser::NumericLiteral>(node);
    if (!literal) return KelvType::stringType();
    return typeOfNumericLiteral(*literal, negated);
  }
  MemberLookup resolveMember(const std::string&, parser::Node&, const KelvType&) override { return {}; }
};

// Owns the parsed tree along with the utils and the reported errors, because the tests keep asking
// about declarations inside that tree after the analysis. `declaration` casts without a check, so
// statement `i` must be an enum.
struct Analysed {
  std::unique_ptr<parser::Program> program;
  common::ErrorReporter reporter;
  std::unique_ptr<IEnumUtils> utils;
  parser::EnumDeclaration& declaration(std::size_t i) {
    return static_cast<parser::EnumDeclaration&>(*program->body[i]);
  }
};

// Runs the two enum steps on each statement in source order: the analysis that computes and checks
// the values, then the step that writes the implicit ones into the tree. The source may hold
// nothing but enum declarations, as each statement is cast to one.
std::unique_ptr<Analysed> analyse(const std::string& source, const KelvType& underlying) {
  auto result = std::make_unique<Analysed>();
  result->program = parser::parse(source, "enums.kelv", 0);
  result->utils = createEnumUtils(nullptr);
  LiteralChecker checker;
  for (auto& statement : result->program->body) {
    auto& declaration = static_cast<parser::EnumDeclaration&>(*statement);
    // No real checker runs here to resolve the type node, so the type is set by hand before the
    // analysis. It is the same for all enums of a source, whatever the source spells.
    global_annotation::setType(*declaration.type, underlying);
    result->utils->analyzeEnum(declaration, result->reporter, checker, nullptr);
    result->utils->materializeImplicitValues(declaration);
  }
  return result;
}

// Values in declaration order, duplicates included, unlike `enumValues`.
std::vector<std::int64_t> valuesOf(IEnumUtils& utils, parser::EnumDeclaration& declaration) {
  std::vector<std::int64_t> values;
  for (auto& enumerator : declaration.members) values.push_back(utils.enumeratorValue(*enumerator));
  return values;
}

TEST(EnumUtils, ImplicitValuesContinueFromTheLastValue) {
  auto analysed = analyse("enum E : int { A, B, C = 10, D, E = -3, F }", KelvType::intType());
  ASSERT_FALSE(analysed->reporter.hasErrors());
  auto& declaration = analysed->declaration(0);
  // A starts at 0 and B follows with 1; C restarts the count at 10, so D is 11; E restarts it at
  // -3, so F is -2.
  EXPECT_EQ(valuesOf(*analysed->utils, declaration), (std::vector<std::int64_t>{0, 1, 10, 11, -3, -2}));
  // The value after -3 is written as a minus over the literal 2, typed with the underlying type.
  auto* written = declaration.members[5]->init.get();
  ASSERT_EQ(written->nodeKind(), parser::NodeKind::UnaryExpression);
  EXPECT_EQ(global_annotation::getTypeOrNone(*written), KelvType::intType());
  // The jump from 1 to 10 alone is enough to rule out a range.
  EXPECT_FALSE(analysed->utils->contiguousRange(declaration).has_value());
}

TEST(EnumUtils, RangeOnlyForOneRunOfConsecutiveValues) {
  auto analysed =
      analyse("enum A : int { X = 3, Y = 1, Z = 2 }\nenum B : int { P, Q, R = 3 }\nenum C : int { S = 1, T = 1 }",
              KelvType::intType());
  ASSERT_FALSE(analysed->reporter.hasErrors());
  // The members are written 3, 1, 2: order doesn't matter, only that the values fill 1 to 3.
  EXPECT_EQ(analysed->utils->contiguousRange(analysed->declaration(0)), (IEnumUtils::Range{1, 3}));
  // P, Q and R are 0, 1 and 3, and the missing 2 leaves no range.
  EXPECT_FALSE(analysed->utils->contiguousRange(analysed->declaration(1)).has_value());
  // S and T share the value 1, which is listed once.
  EXPECT_EQ(analysed->utils->enumValues(analysed->declaration(2)), (IEnumUtils::Values{1}));
}

TEST(EnumUtils, OutOfRangeValueIsReportedAndTheNextContinuesFromIt) {
  auto analysed = analyse("enum E : byte { A = 255, B, C }", KelvType::byteType());
  // Stops the test here when the count differs, since the next lines index the list. B is 255 + 1
  // = 256, and C is 257 because it counts on from the rejected 256, so each gets its own error.
  ASSERT_EQ(analysed->reporter.errors.size(), 2u);
  EXPECT_EQ(analysed->reporter.errors[0].message, "Value `256' of `E.B' is out of range for underlying type `byte'");
  EXPECT_EQ(analysed->reporter.errors[1].message, "Value `257' of `E.C' is out of range for underlying type `byte'");
  // Only the value that fits is recorded.
  EXPECT_EQ(analysed->utils->enumValues(analysed->declaration(0)), (IEnumUtils::Values{255}));
}

TEST(EnumUtils, UnderlyingTypeOutsideTheIntegerTypesIsReportedNotLookedUp) {
  auto analysed = analyse("enum E : long { A, B }", KelvType::longType());
  // One error for the enum as a whole, not one for each of its two members, and no values are
  // recorded.
  ASSERT_EQ(analysed->reporter.errors.size(), 1u);
  EXPECT_EQ(analysed->reporter.errors[0].code, 5051u);
  EXPECT_TRUE(analysed->utils->enumValues(analysed->declaration(0)).empty());
}

}  // namespace
}  // namespace kelv::frontend
