/*
 * Checks that the type builders bring what they are given into one normal form: arrays,
 * dictionaries, optional types, callables and type lists. Each test builds types through
 * TypeCreator and compares them with a directly made type, with their text, or with both. The
 * texts come in two forms: toString shows only the first member of a type list, while
 * toMessageString shows all of them. The fixture parses a small program before each test, which
 * the dictionary builders and the array node test build on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/type/type_utils.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {
namespace {

// Fills the set directly instead of going through typeListWith, so the array and dictionary tests
// do not depend on the list builders. The members are taken by value so that they can be moved
// into the set.
KelvType listOf(std::vector<KelvType> members) {
  KelvType::TypeSet set;
  for (auto& member : members) set.insert(std::move(member));
  return KelvType::fromTypeSet(std::move(set));
}

// The result need not be an array: an external element comes back as plain external.
KelvType arrayOf(const KelvType& element, std::uint64_t dimensions = 1, VarianceKind variance = NoVariance) {
  return TypeCreator::makeArray(element, dimensions, variance);
}

class BuildersTest : public TypeFixture {
 protected:
  // Declares Dictionary<T> inside a System module, the class that DictionariesNormalise names
  // through library().
  void SetUp() override { parse("class Shape {} module System { class Dictionary<T> {} }"); }
};

TEST_F(BuildersTest, ArraysNormalise) {
  const KelvType& intType = KelvType::intType();
  const KelvType& stringType = KelvType::stringType();
  const KelvType returnsExternal = TypeCreator::makeCallable(KelvType::externalType(), {}, {}, KelvType::kNoVariadic);
  struct Case {
    const char* name;
    KelvType made;
    KelvType expected;
    const char* text;
  };
  // Dimensions add up when the element is an array already: one around int[] gives int[][]. A
  // nested external array does not simply add them: nesting 2 wrapped in two dimensions is
  // expected as nesting 3, not 4. A list in which every member is external, such as external with
  // a callable returning external, ends as plain external.
  const Case cases[] = {
      {"ArrayOfArrayFlattens", arrayOf(arrayOf(intType), 1), arrayOf(intType, 2), "int[][]"},
      {"ArrayOfExternalIsExternal", arrayOf(KelvType::externalType(), 2), KelvType::externalType(), "external"},
      {"ArrayOfMixedArrayUnchanged", arrayOf(KelvType::externalArrayType()), KelvType::externalArrayType(),
       "external[]"},
      {"ArrayOfMixedDictionaryIsExternal", arrayOf(KelvType::externalDictionaryType()), KelvType::externalType(),
       "external"},
      {"NestedExternalArrayDeepens", arrayOf(KelvType::nestedExternalArray(2), 2), KelvType::nestedExternalArray(3),
       "[][][]"},
      {"ListMapsMemberwise", arrayOf(listOf({intType, stringType})), listOf({arrayOf(intType), arrayOf(stringType)}),
       "int[]"},
      {"ListOfExternalsCollapses", arrayOf(listOf({KelvType::externalType(), returnsExternal})),
       KelvType::externalType(), "external"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both checks are needed: the list case prints just "int[]", so only the comparison shows that
    // string[] was kept as well.
    EXPECT_EQ(c.made, c.expected);
    EXPECT_EQ(c.made.toString(), c.text);
  }
}

// A type-list element of an array keeps every member, each flattened on its own.
TEST_F(BuildersTest, ArrayOfListWithArrayMemberKeepsEveryMember) {
  const KelvType list = listOf({arrayOf(KelvType::intType()), KelvType::stringType()});
  const KelvType made = arrayOf(list);
  // Stops here if the list collapsed to a single type, since the texts below describe two members.
  ASSERT_EQ(made.getTag(), KelvType::TypeList);
  EXPECT_EQ(made.toMessageString(), "int[][],string[]");
  // The free function must agree with the builder: int[] becomes int[][] and string becomes
  // string[].
  EXPECT_EQ(type::arrayTypeOf(list, 1, NoVariance).toMessageString(), "int[][],string[]");

  // The same through an array type node whose element was typed as a list.
  auto& program = parse("string[] values;", false);
  // The casts are unchecked, so the sample has to stay a single variable statement with an array
  // type.
  auto* declaration = static_cast<parser::VariableStatement&>(*program.body[0]).declaration.get();
  auto& node = static_cast<parser::ArrayType&>(*declaration->type);
  // Replaces the element type written in the source, string, by the list. The result then shows
  // that the builder reads the type recorded on the element node, not the written name.
  global_annotation::setType(*node.elementType, list);
  EXPECT_EQ(TypeCreator::createForArrayNode(node).toMessageString(), "int[][],string[]");
}

TEST_F(BuildersTest, DictionariesNormalise) {
  auto& stdlib = library();
  // A nested external dictionary gains one level per wrapping, from 1 to 2, instead of becoming a
  // dictionary with a dictionary as its element.
  const KelvType nested = TypeCreator::makeDictionaryOf(KelvType::nestedExternalDictionary(1), stdlib);
  EXPECT_EQ(nested, KelvType::nestedExternalDictionary(2));
  const KelvType mixed = TypeCreator::makeDictionaryOf(KelvType::externalDictionaryType(), stdlib);
  // The mixed dictionary gives a list of two: a dictionary of external dictionaries, and the mixed
  // type itself.
  EXPECT_EQ(mixed.toMessageString(), "Dictionary<Dictionary<external>>,<MIXED_DICT>");
  const KelvType members =
      TypeCreator::makeDictionaryOf(listOf({KelvType::intType(), KelvType::externalType()}), stdlib);
  // A list as element is spread over its members, and unlike a list made up of externals it does
  // not collapse when only one member is external.
  EXPECT_EQ(members.toMessageString(), "Dictionary<int>,Dictionary<external>");
  EXPECT_EQ(TypeCreator::typeOfDictionary(stdlib, KelvType::intType()).toString(), "Dictionary<int>");
}

TEST_F(BuildersTest, OptionalKindsMerge) {
  const KelvType& intType = KelvType::intType();
  const KelvType nullable = TypeCreator::makeNullable(intType);
  const KelvType existent = TypeCreator::makeExistent(intType);
  struct Case {
    const char* name;
    KelvType made;
    const char* text;
  };
  // In the texts `?` marks nullable and `+` existent, and `?` comes first whichever was applied
  // first. Kind 1 passed to makeOptional is the existent one: it turns int? into int?+ and leaves
  // int+ alone. Void takes the existent mark but not the nullable one.
  const Case cases[] = {
      {"NullableVoidStaysVoid", TypeCreator::makeNullable(KelvType::voidType()), "void"},
      {"NullableNullStaysNull", TypeCreator::makeNullable(KelvType::nullType()), "null"},
      {"ExistentVoid", TypeCreator::makeExistent(KelvType::voidType()), "void+"},
      {"NullableOfExistent", TypeCreator::makeNullable(existent), "int?+"},
      {"ExistentOfNullable", TypeCreator::makeExistent(nullable), "int?+"},
      {"NullableTwice", TypeCreator::makeNullable(nullable), "int?"},
      {"OptionalMergesKinds", TypeCreator::makeOptional(nullable, 1), "int?+"},
      {"OptionalSameKind", TypeCreator::makeOptional(existent, 1), "int+"},
      {"ExternalIsNeverOptional", TypeCreator::makeOptional(KelvType::externalType(), 0), "external"},
      {"NullableExternal", TypeCreator::makeNullable(KelvType::externalType()), "external"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.made.toString(), c.text);
  }
  // Asks the type itself, since the table above compares only text.
  EXPECT_TRUE(TypeCreator::makeNullable(existent).isNullableExistent());
}

TEST_F(BuildersTest, CallableEdits) {
  const KelvType& intType = KelvType::intType();
  const KelvType& stringType = KelvType::stringType();
  const KelvType variadicFirst = TypeCreator::makeCallable(KelvType::voidType(), {intType}, {"rest"}, 0);
  // Inserting in front of the variadic parameter has to move its index from 0 to 1, or `self`
  // would become the variadic one.
  const KelvType inserted = TypeCreator::withInsertedNamedParameter(variadicFirst, stringType, "self", 0);
  EXPECT_EQ(inserted.toString(), "void(string self, ...int rest)");
  EXPECT_EQ(inserted.getVariadicParameterIndex(), 1u);
  // Inserting behind it leaves the index at 0.
  EXPECT_EQ(TypeCreator::withInsertedParameter(variadicFirst, stringType, 1).getVariadicParameterIndex(), 0u);

  const KelvType variadicThird = TypeCreator::makeCallable(intType, {stringType, intType, intType}, {"a", "b", "c"}, 2);
  // Removing parameter 0 shifts both the names and the variadic index, here from 2 to 1, so that
  // `c` stays variadic.
  const KelvType removed = TypeCreator::withRemovedParameter(variadicThird, 0);
  EXPECT_EQ(removed.toString(), "int(int b, ...int c)");
  EXPECT_EQ(removed.getVariadicParameterIndex(), 1u);
  // Removing the variadic parameter itself must clear the index, not pass it on to a neighbour.
  EXPECT_FALSE(TypeCreator::withRemovedParameter(variadicThird, 2).hasVariadicParameter());

  // An error as return type wins over the callable, so the error type itself comes back, and the
  // parameter list may be null.
  EXPECT_EQ(TypeCreator::buildCallable(KelvType::errorType(), nullptr, {}, KelvType::kNoVariadic),
            KelvType::errorType());
  const KelvType unnamed = TypeCreator::makeCallableUnnamed(
      intType, std::make_shared<const TypeVector>(TypeVector{intType, intType}), KelvType::kNoVariadic);
  EXPECT_EQ(unnamed.toString(), "int(int, int)");
}

TEST_F(BuildersTest, TypeListsKeepOrderAndCollapse) {
  const KelvType& intType = KelvType::intType();
  const KelvType& stringType = KelvType::stringType();
  const KelvType& boolType = KelvType::boolType();
  // Two equal types give the type itself, not a list with one member.
  EXPECT_EQ(TypeCreator::typeListWith(intType, intType), intType);
  const KelvType pair = TypeCreator::typeListWith(intType, stringType);
  EXPECT_EQ(pair.toMessageString(), "int,string");
  // Adding a type that is already in the list changes nothing, not even its position.
  EXPECT_EQ(TypeCreator::typeListWith(pair, intType).toMessageString(), "int,string");
  const KelvType three = TypeCreator::typeListWith(pair, boolType);
  // The other builder moves a type already present to the end: int,string,bool with int last
  // becomes string,bool,int, without a second int.
  EXPECT_EQ(TypeCreator::typeListWithLast(three, intType).toMessageString(), "string,bool,int");
  EXPECT_EQ(TypeCreator::typeListWithLast(intType, intType), intType);
  EXPECT_EQ(TypeCreator::makeStarType(), KelvType::starType());
}

}  // namespace
}  // namespace kelv::frontend::testing
