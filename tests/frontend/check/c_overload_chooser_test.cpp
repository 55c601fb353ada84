#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/check/conversion_rules.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend {
namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

const char* const kSource = R"(
class Animal { }
class Dog : Animal { }
class Puppy : Dog { }
interface I { }
interface J { }
class Both : I, J { }
void byNumber(int a) { }
void byNumber(double a) { }
void byClass(Animal a) { }
void byClass(Dog a) { }
void byOptional(Dog? a) { }
void byOptional(Dog a) { }
void loose(external a) { }
void loose(string a) { }
void spread(...int a) { }
void spread(int a, int b) { }
void onlySpread(...int a) { }
void onlySpread(string a) { }
void spreadFirst(...int a) { }
void spreadFirst(int a) { }
void spreadLast(int a) { }
void spreadLast(...int a) { }
void arrays(...int[] a) { }
void arrays(int[] a) { }
void pair(int a, string b) { }
void pair(string a, int b) { }
void unrelated(I a) { }
void unrelated(J a) { }
void arity(int a) { }
void arity(string a, string b) { }
int value() { return 0; }
void value(int v) { }
)";

class OverloadChooserTest : public testing::TypeFixture {
 protected:
  void SetUp() override {
    parse(kSource);
    stdlib_ = &library(false);
    wrappers_ = std::make_unique<PrimitiveWrapperMapper>(*stdlib_);
    utils_ = ITypeUtils::create(*stdlib_, *wrappers_);
    rules_ = std::make_unique<TypeConversionRules>(*wrappers_, *stdlib_, *utils_);
    chooser_ = createOverloadChooser(*rules_);
  }

  std::vector<SymbolPtr> overloads(const std::string& name) {
    auto group = symbol(name);
    const auto& set = symbol_table::getOverloadSet(*group);
    return {set.begin(), set.end()};
  }

  // The parameter lists of the chosen overloads, or "none" for the empty result.
  std::vector<std::string> choose(const std::string& name, TypeVector arguments) {
    auto chosen = chooser_->choose(arguments, overloads(name), nullptr);
    if (!chosen) return {"none"};
    std::vector<std::string> texts;
    for (const auto& overload : *chosen) texts.push_back(TypeCreator::typeOfSymbol(*overload).toString());
    return texts;
  }

  KelvType cls(const std::string& name) { return typeOf(name); }

  StdlibSymbols* stdlib_ = nullptr;
  std::unique_ptr<PrimitiveWrapperMapper> wrappers_;
  std::unique_ptr<ITypeUtils> utils_;
  std::unique_ptr<TypeConversionRules> rules_;
  std::unique_ptr<IOverloadChooser> chooser_;
};

TEST_F(OverloadChooserTest, PicksTheMostSpecificOverload) {
  struct Case {
    const char* function;
    TypeVector arguments;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"byNumber", {KelvType::intType()}, {"void(int a)"}},
      // No exact match: both convert and int ranks before double.
      {"byNumber", {KelvType::byteType()}, {"void(int a)"}},
      {"byClass", {cls("Dog")}, {"void(Dog a)"}},
      {"byClass", {cls("Puppy")}, {"void(Dog a)"}},
      {"byOptional", {cls("Dog")}, {"void(Dog a)"}},
      {"byOptional", {cls("Puppy")}, {"void(Dog a)"}},
      // int does not convert to string: only the external overload converts.
      {"loose", {KelvType::intType()}, {"void(external a)"}},
      // Both match position by position; the one without a variadic parameter wins.
      {"spread", {KelvType::intType(), KelvType::intType()}, {"void(int a, int b)"}},
      // A whole array for the variadic parameter is an exact match.
      {"onlySpread", {TypeCreator::makeArray(KelvType::intType(), 1, NoVariance)}, {"void(...int a)"}},
      // One argument matching both exactly: the order of declaration does not matter.
      {"spreadFirst", {KelvType::intType()}, {"void(int a)"}},
      {"spreadLast", {KelvType::intType()}, {"void(int a)"}},
      {"arrays", {TypeCreator::makeArray(KelvType::intType(), 1, NoVariance)}, {"void(int[] a)"}},
      {"pair", {KelvType::intType(), KelvType::stringType()}, {"void(int a, string b)"}},
      {"pair", {KelvType::externalType(), KelvType::externalType()}, {"void(int a, string b)"}},
      // Equally good: both come back, in the order compared.
      {"unrelated", {cls("Both")}, {"void(I a)", "void(J a)"}},
      // Nothing converts: the first overload taking that many arguments.
      {"arity", {KelvType::boolType(), KelvType::boolType()}, {"void(string a, string b)"}},
      // Not even the count fits: the first overload.
      {"arity", {}, {"void(int a)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose(c.function, c.arguments), c.expected) << c.function << " with " << c.arguments.size();
  }
}

TEST_F(OverloadChooserTest, NarrowsAProvisionalArgumentToTheWinner) {
  KelvType::TypeSet members;
  members.insert(KelvType(KelvType::byteType()));
  members.insert(KelvType(KelvType::intType()));
  members.insert(KelvType(KelvType::doubleType()));
  TypeVector arguments = {KelvType::fromTypeSet(std::move(members))};
  auto chosen = chooser_->choose(arguments, overloads("byNumber"), nullptr);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(chosen->size(), 1u);
  EXPECT_EQ(TypeCreator::typeOfSymbol(*chosen->front()).toString(), "void(int a)");
  EXPECT_EQ(arguments.front(), KelvType::intType());
}

TEST_F(OverloadChooserTest, AdjusterRewritesEachCandidateBeforeComparison) {
  std::vector<symbol_table::Symbol*> seen;
  TypeVector arguments = {KelvType::stringType()};
  auto chosen = chooser_->choose(arguments, overloads("byNumber"), [&seen](KelvType* type, symbol_table::Symbol* s) {
    seen.push_back(s);
    *type = TypeCreator::makeCallable(KelvType::voidType(), {KelvType::stringType()}, {"a"}, KelvType::kNoVariadic);
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(seen.size(), 2u);
  // Both now take a string exactly and compare equal.
  EXPECT_EQ(chosen->size(), 2u);
}

TEST_F(OverloadChooserTest, EmptyOrUncallableSetsGiveNothing) {
  TypeVector arguments;
  EXPECT_FALSE(chooser_->choose(arguments, std::vector<SymbolPtr>{}, nullptr));
  EXPECT_FALSE(chooser_->choose(arguments, std::vector<SymbolPtr>{symbol("Animal")}, nullptr));
}

TEST_F(OverloadChooserTest, GetterAndSetterByParameterCount) {
  auto group = symbol("value");
  auto getter = chooser_->chooseGetter(group);
  auto setter = chooser_->chooseSetter(group);
  ASSERT_TRUE(getter);
  ASSERT_TRUE(setter);
  EXPECT_EQ(TypeCreator::typeOfSymbol(*getter).toString(), "int()");
  EXPECT_EQ(TypeCreator::typeOfSymbol(*setter).toString(), "void(int v)");
  // Only function declarations count parameters: any other symbol has none, so it is its own getter
  // (a property field) and never a setter.
  EXPECT_EQ(chooser_->chooseGetter(symbol("Animal")), symbol("Animal"));
  EXPECT_FALSE(chooser_->chooseSetter(symbol("Animal")));
}

}  // namespace
}  // namespace kelv::frontend
