/*
 * Pins the tables behind primitive conversions and the search for a type that two or more operands
 * share. The first tests read the tables directly: implicit conversions, ranks and the ordered
 * widening lists. The fixture tests then ask the rules for a common conversion, which comes back
 * as a list of candidates whose order decides what resolveTypeList picks. A change in the order of
 * a widening list can therefore change the type of an expression, not only the text compared here.
 */
#include <gtest/gtest.h>

#include "frontend/check/primitive_conversions.h"
#include "tests/frontend/check/b_rules_support.h"

namespace kelv::frontend::testing {
namespace {

using T = KelvType;

TEST(PrimitiveTablesTest, ImplicitTableAndRanks) {
  struct Case {
    KelvType from, to;
    bool expected;
  };
  const std::vector<Case> cases{
      {T::intType(), T::floatType(), true},
      {T::longType(), T::floatType(), true},
      {T::floatType(), T::longType(), false},
      {T::externalType(), T::longType(), false},
      {T::externalArrayType(), T::externalType(), true},
      {T::intType(), T::intType(), true},
      {T::autoType(), T::autoType(), false},
      {T::charType(), T::unsignedShortType(), true},
      {T::shortType(), T::charType(), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(primitiveConvertsTo(c.from, c.to), c.expected) << c.from.toString() << " -> " << c.to.toString();

  // These names have no row at all, which differs from a row that lacks the wanted entry, as int
  // lacks string below.
  for (const char* missing : {"auto", "null", "<ERROR>"}) EXPECT_EQ(primitiveTypeTable().count(missing), 0u);
  EXPECT_TRUE(primitiveTypeTableHas("double", "float"));
  EXPECT_FALSE(primitiveTypeTableHas("int", "string"));
  EXPECT_TRUE(primitiveTypeTableHas(kUnaryNotOperandKey, "short"));
  EXPECT_FALSE(primitiveTypeTableHas(kUnaryNotOperandKey, "double"));

  // Char and external are pinned to exact ranks, so a change that shifts them fails here; unsigned
  // long and bool may move as long as the order unsigned long, char, external, bool holds.
  EXPECT_EQ(primitiveRank(T::charType()), 11u);
  EXPECT_EQ(primitiveRank(T::externalType()), 12u);
  EXPECT_LT(primitiveRank(T::externalType()), primitiveRank(T::boolType()));
  EXPECT_LT(primitiveRank(T::unsignedLongType()), primitiveRank(T::charType()));
  EXPECT_EQ(primitiveRank(T::voidType()), 0u);
}

TEST(PrimitiveTablesTest, IntegralWideningLists) {
  // Joins the members in list order, so the comparisons below check the order as well as the
  // content.
  const auto text = [](const KelvType& type) {
    std::string out;
    for (const KelvType& member : integralWideningLists().at(type)) out += (out.empty() ? "" : ",") + member.toString();
    return out;
  };
  EXPECT_EQ(text(T::byteType()), "int,unsigned int,double,long,unsigned short,short,unsigned long");
  EXPECT_EQ(text(T::signedByteType()), "int,double,long,short");
  EXPECT_EQ(text(T::charType()), "int,unsigned int,double,long,unsigned short,unsigned long");
  EXPECT_EQ(text(T::longType()), "double");
  EXPECT_EQ(text(T::unsignedIntType()), "double,long,unsigned long");
  // Float is absent from the widening lists although the implicit table above lets int and long
  // convert to it.
  for (const auto& [type, list] : integralWideningLists()) EXPECT_FALSE(list.contains(T::floatType()));
}

class CommonTypesTest : public RulesFixture {};

TEST_F(CommonTypesTest, PreferredMembers) {
  struct Case {
    KelvType a, b;
    std::string first;
  };
  // The earliest shared candidate wins, not the closest type: byte reaches short too, but int
  // stands before short in its list, so byte and short give int.
  const std::vector<Case> cases{
      {T::byteType(), T::shortType(), "int"},
      {T::intType(), T::unsignedIntType(), "double"},
      {T::intType(), T::longType(), "double"},
      {T::intType(), T::intType(), "int"},
      {typeOf("System.Integer32"), T::intType(), "int"},
      {typeOf("Dog"), typeOf("Cat"), "Animal"},
      {T::nullType(), typeOf("Dog"), "Dog?"},
      {T::voidType(), T::intType(), "int+"},
      {T::nullType(), TypeCreator::makeNullable(T::intType()), "int?"},
      {T::nestedExternalArray(2), T::nestedExternalArray(3), T::nestedExternalArray(3).toString()},
      // Two classes deriving from one instantiation meet at it, arguments kept.
      {typeOf("IntBoxA"), typeOf("IntBoxB"), "Box<int>"},
  };
  for (const Case& c : cases) {
    const KelvType common = rules_->commonConversion(c.a, c.b);
    ASSERT_FALSE(common.isError()) << c.a.toString() << " / " << c.b.toString();
    // The result still holds several candidates; resolving it yields the preferred one, and
    // listText shows them all when the check fails.
    EXPECT_EQ(common.resolveTypeList().toString(), c.first)
        << c.a.toString() << " / " << c.b.toString() << ": " << listText(common);
  }
}

TEST_F(CommonTypesTest, FallbackToExternalAndFailures) {
  EXPECT_EQ(rules_->commonConversion(T::intType(), T::stringType()), T::externalType());
  EXPECT_TRUE(rules_->commonConversion(T::intType(), T::stringType(), ConversionOption::NoExternalFallback).isError());
  // External is no way out here: float does not convert to it, and neither does a class such as
  // Animal, so the result is an error even with the fallback allowed.
  EXPECT_TRUE(rules_->commonConversion(T::intType(), T::floatType()).isError());
  EXPECT_TRUE(rules_->commonConversion(typeOf("Animal"), T::intType()).isError());
}

TEST_F(CommonTypesTest, ByteCandidatesInOrder) {
  // The first 63 characters end inside "unsigned long", which fixes the order of the leading
  // candidates and leaves the later ones open.
  EXPECT_EQ(listText(rules_->candidateTypes(T::byteType(), {})).substr(0, 63),
            "byte,int,unsigned int,double,long,unsigned short,short,unsigned");
  const std::string withLiterals = listText(rules_->candidateTypes(T::byteType(), ConversionOption::LiteralElements));
  EXPECT_NE(withLiterals.find("Integer32?"), std::string::npos) << withLiterals;
  // With literal elements no existent candidate, marked by +, may appear, while nullable ones
  // stay.
  EXPECT_EQ(withLiterals.find('+'), std::string::npos) << withLiterals;
  EXPECT_NE(listText(rules_->candidateTypes(T::byteType(), {})).find("byte?+"), std::string::npos);
}

TEST_F(CommonTypesTest, ListsOfElements) {
  // Starts with stray bits set, so the first check also proves that the call overwrites the flags
  // instead of adding to them.
  std::uint64_t flags = 7;
  EXPECT_TRUE(rules_->commonConversionOfList({}, {}, flags).isError());
  EXPECT_EQ(flags, kCommonListHadError);
  EXPECT_EQ(rules_->commonConversionOfList({T::intType(), T::stringType()}, {}, flags), T::externalType());
  EXPECT_EQ(flags, kCommonListAllExternal);
  EXPECT_TRUE(rules_->commonConversionOfList({T::intType(), T::floatType()}, {}, flags).isError());
  // Failing to find a common type leaves the flags at 0; the error flag is for an empty list or an
  // element that is itself an error.
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(rules_->commonConversionOfList({T::intType(), T::errorType()}, {}, flags).isError());
  EXPECT_EQ(flags, kCommonListHadError);
  const KelvType bytes = rules_->commonConversionOfList({T::byteType(), T::byteType(), T::shortType()},
                                                        ConversionOption::LiteralElements, flags);
  EXPECT_EQ(bytes.resolveTypeList(), T::intType());
  EXPECT_EQ(listText(bytes).find('+'), std::string::npos) << listText(bytes);
}

}  // namespace
}  // namespace kelv::frontend::testing
