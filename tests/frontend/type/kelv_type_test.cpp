/*
 * Pins down how KelvType values compare, hash, copy, move, print and answer queries. Most tests
 * build a table of cases and run one loop over it, so a new rule usually needs only a new row.
 * KelvTypeTest parses a small set of declarations before each of its tests, and the types of
 * classes, enums and generic parameters are then looked up by name. Tests that use only primitives
 * or sets do without the fixture. The two helpers at the top build type lists and callables in the
 * short form that the tables need.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {
namespace {

// Color and Other declare the same member, so only their symbols can tell the two enum types
// apart. Pair and id supply a generic class and a generic function.
const char* const kDeclarations = R"(
class Shape {}
class Pair<K, V> {}
enum Color { Red }
enum Other { Red }
T id<T>(T value) { return value; }
)";

// Builds a type list through a TypeSet, which drops duplicates and keeps the first position of
// each type: {int, string, int} becomes a list of two. A set with one member comes back as that
// member and not as a list.
KelvType listOf(std::vector<KelvType> members) {
  KelvType::TypeSet set;
  for (auto& member : members) set.insert(std::move(member));
  return KelvType::fromTypeSet(std::move(set));
}

// The variadic argument is the zero-based position of the variadic parameter. Names run parallel
// to the parameters, so callers pass an empty string for a parameter whose name does not matter.
KelvType callable(const KelvType& result, TypeVector parameters, std::vector<std::string> names,
                  std::uint64_t variadic = KelvType::kNoVariadic) {
  return TypeCreator::makeCallable(result, std::move(parameters), std::move(names), variadic);
}

class KelvTypeTest : public TypeFixture {
 protected:
  // The tests look up Shape, Pair, id and the enums by name, so the declarations have to be parsed
  // before a test body runs.
  void SetUp() override { parse(kDeclarations); }
};

TEST_F(KelvTypeTest, EqualityAndHashAgree) {
  const KelvType& intType = KelvType::intType();
  const KelvType& stringType = KelvType::stringType();
  const KelvType shape = typeOf("Shape");
  const KelvType parameter = parameterOf("id", "T");
  const KelvType generic = typeOf("id");
  // Reuses the generic's own return type and parameter list unchanged. The two callables therefore
  // differ in their generic arguments alone, and the two GenericArguments rows can fail for no
  // other reason.
  const KelvType instantiated = TypeCreator::buildInstantiatedCallable(
      generic.getReturnType(), generic.getParameterTypes(KelvType::kNoVariadic), {"value"}, KelvType::kNoVariadic,
      generic.getCallableGenericParameters(), std::make_shared<const GenericArgs>(GenericArgs{{intType, NoVariance}}));
  // The move needs a copy of its own: intType is a const reference, and std::move on it would only
  // copy and leave nothing moved from. The emptied value is used in the MovedFromIsNone row.
  KelvType moved = intType;
  KelvType target = std::move(moved);

  struct Case {
    const char* name;
    KelvType a;
    KelvType b;
    bool equal;
  };
  // Arrays flatten, so an array of int[] with one more dimension equals int[][]. Callables ignore
  // parameter names but compare the variadic position. Lists compare in order, yet {int, string,
  // int} equals {int, string} because the duplicate never enters the set.
  const Case cases[] = {
      {"SamePrimitive", intType, KelvType::fromPrimitive(IntKind), true},
      {"OtherPrimitive", intType, KelvType::longType(), false},
      {"FlattenedArray", TypeCreator::makeArray(TypeCreator::makeArray(intType, 1, 0), 1, 0),
       TypeCreator::makeArray(intType, 2, 0), true},
      {"ArrayDimensions", TypeCreator::makeArray(intType, 1, 0), TypeCreator::makeArray(intType, 2, 0), false},
      {"ArrayVariance", TypeCreator::makeArray(shape, 1, AscendVariance), TypeCreator::makeArray(shape, 1, 0), false},
      {"CallableNamesIgnored", callable(intType, {intType}, {"a"}), callable(intType, {intType}, {"b"}), true},
      {"CallableVariadicCounts", callable(intType, {intType, intType}, {"", ""}, 1),
       callable(intType, {intType, intType}, {"", ""}), false},
      {"CallableReturnType", callable(intType, {}, {}), callable(stringType, {}, {}), false},
      {"GenericArgumentsOnOneSide", generic, instantiated, false},
      {"GenericArgumentsOnOtherSide", instantiated, generic, false},
      {"StructWithAndWithoutArguments", typeOf("Pair"), instance("Pair", {intType, stringType}), false},
      {"StructSameArguments", instance("Pair", {intType, stringType}), instance("Pair", {intType, stringType}), true},
      {"StructOtherArguments", instance("Pair", {intType, stringType}), instance("Pair", {stringType, intType}), false},
      {"EnumBySymbol", typeOf("Color"), typeOf("Color"), true},
      {"EnumsOfSameShape", typeOf("Color"), typeOf("Other"), false},
      {"SelfGenericParameter", parameter, TypeCreator::typeOfSelfGenericParameter(parameter.getSymbol()), false},
      {"SameOptional", TypeCreator::makeNullable(intType), TypeCreator::makeOptional(intType, 0), true},
      {"OptionalKinds", TypeCreator::makeNullable(intType), TypeCreator::makeExistent(intType), false},
      {"ListOrderMatters", listOf({intType, stringType}), listOf({stringType, intType}), false},
      {"ListSameOrder", listOf({intType, stringType, intType}), listOf({intType, stringType}), true},
      {"NestedArrayDepth", KelvType::nestedExternalArray(2), KelvType::nestedExternalArray(2), true},
      {"NestedArrayOtherDepth", KelvType::nestedExternalArray(2), KelvType::nestedExternalArray(3), false},
      {"NestedArrayAndDictionary", KelvType::nestedExternalArray(1), KelvType::nestedExternalDictionary(1), false},
      {"MixedArrayIsNotExternal", KelvType::externalArrayType(), KelvType::externalType(), false},
      {"MovedFromIsNone", moved, KelvType::noneType(), true},
      {"ErrorIsError", KelvType::fromTag(KelvType::Error), KelvType::errorType(), true},
      {"PlainTagsDiffer", KelvType::moduleType(), KelvType::overloadType(), false},
      {"PrimitiveIsNotAPlainTag", KelvType::fromPrimitive(NoPrimitive), KelvType::noneType(), false},
      {"CopySharesItsObject", shape, KelvType(shape), true},
      {"StructTypedTwice", typeOf("Shape"), shape, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Equality is asked in both directions, since a comparison that looks at an optional part of
    // the left operand only would pass one way and fail the other.
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
    // Hashes are compared for equal pairs only. Unequal types may share a hash, so demanding
    // different hashes would be wrong.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash());
    }
  }
  // The other half of the move: the target has taken over the int that the source gave up.
  EXPECT_EQ(target, intType);
}

// A type is one word: the tag over either its object's address or a number. Each value must
// give back the tag, the payload and the object it was made with, through copies and moves.
TEST_F(KelvTypeTest, OneWordKeepsTagPayloadAndObject) {
  static_assert(sizeof(KelvType) == 8);
  const KelvType shape = typeOf("Shape");
  struct Case {
    const char* name;
    KelvType value;
    std::uint32_t tag;
    std::uint64_t number;  // the primitive id or depth, else 0
    bool hasObject;
  };
  // StructWithoutObject shows that a tag alone does not imply an object, so getTypeObject can be
  // null even for Struct. HugeDepth uses 2^40, which would be lost if the depth passed through 32
  // bits anywhere.
  const Case cases[] = {
      {"None", KelvType(), KelvType::None, 0, false},
      {"Struct", shape, KelvType::Struct, 0, true},
      {"StructWithoutObject", KelvType::fromTag(KelvType::Struct), KelvType::Struct, 0, false},
      {"Nullable", TypeCreator::makeNullable(shape), KelvType::Optional, 0, true},
      {"TypeList", listOf({KelvType::intType(), shape}), KelvType::TypeList, 0, true},
      {"FirstPrimitive", KelvType::fromPrimitive(NoPrimitive), KelvType::Primitive, NoPrimitive, false},
      {"LastPrimitive", KelvType::fromPrimitive(FunctionKeywordKind), KelvType::Primitive, FunctionKeywordKind, false},
      {"DeepArray", KelvType::nestedExternalArray(5001), KelvType::NestedExternalArray, 5001, false},
      {"HugeDepth", KelvType::nestedExternalDictionary(std::uint64_t{1} << 40), KelvType::NestedExternalDictionary,
       std::uint64_t{1} << 40, false},
      {"PlainTag", KelvType::labelType(), KelvType::LabelType, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelvType copy = c.value;
    // Starts with a different value, so that the assignment has something to replace.
    KelvType assigned = KelvType::errorType();
    assigned = copy;
    const KelvType& self = assigned;
    assigned = self;  // a self-assignment keeps the value and its object
    // From here on copy is moved from. It is left out of the values below and checked for None
    // after the loop.
    KelvType moved = std::move(copy);
    const KelvType* const values[] = {&c.value, &assigned, &moved};
    for (const KelvType* value : values) {
      EXPECT_EQ(value->getTag(), c.tag);
      EXPECT_EQ(value->getTypeObject() != nullptr, c.hasObject);
      // Compares addresses: copying, assigning and moving all hand on the same object and do not
      // clone it.
      EXPECT_EQ(value->getTypeObject(), c.value.getTypeObject());
      // The payload number means a kind under one tag and a depth under others, so each getter is
      // called only for the tags it belongs to.
      if (c.tag == KelvType::Primitive) {
        EXPECT_EQ(value->getPrimitiveKind(), c.number);
      }
      if (c.tag == KelvType::NestedExternalArray || c.tag == KelvType::NestedExternalDictionary) {
        EXPECT_EQ(value->getDepth(), c.number);
      }
      EXPECT_EQ(*value, c.value);
    }
    EXPECT_TRUE(copy.isNone());
  }
}

// The primitive tests compare ranges of ids: each id on either side of a bound.
TEST(PrimitiveKinds, RangeTestsByEveryId) {
  for (std::uint32_t id = NoPrimitive; id <= FunctionKeywordKind + 1; ++id) {
    SCOPED_TRACE(id);
    const KelvType type = KelvType::fromPrimitive(id);
    // The two ranges share the upper bound CharKind and differ only in where they start.
    EXPECT_EQ(type.isPrimitive(), id >= VoidKind && id <= CharKind);
    EXPECT_EQ(type.isPrimitiveOrExternal(), id >= ExternalKind && id <= CharKind);
    EXPECT_EQ(type.isPrimitiveId(id), true);
    EXPECT_EQ(type.isPrimitiveId(id + 1), false);
    // A nested array whose depth equals a primitive's id must not pass for that primitive, so the
    // range test has to take the tag into account as well as the number.
    EXPECT_FALSE(KelvType::nestedExternalArray(id).isPrimitive());
  }
}

TEST_F(KelvTypeTest, TextsAsMessagesPrintThem) {
  const KelvType& intType = KelvType::intType();
  const KelvType& stringType = KelvType::stringType();
  const KelvType shape = typeOf("Shape");
  // Both arguments sit in one shared list: the first has no variance and prints bare, the second
  // prints with the word ascend.
  const auto ascendShape =
      std::make_shared<const GenericArgs>(GenericArgs{{stringType, NoVariance}, {shape, AscendVariance}});
  struct Case {
    KelvType type;
    const char* text;
    const char* message;
  };
  // The two texts part ways in two places. For a list, toString gives the first member only, while
  // the message joins all of them with commas. The mixed external array and dictionary print as
  // types in toString and as bracketed markers in messages. Optional kinds print as "?" for 0, "+"
  // for 1 and "?+" for 2.
  const Case cases[] = {
      {instance("Pair", {intType, stringType}), "Pair<int,string>", "Pair<int,string>"},
      {TypeCreator::makeStructType(symbol("Pair"), ascendShape), "Pair<string,ascend Shape>",
       "Pair<string,ascend Shape>"},
      {TypeCreator::makeStructType(symbol("Pair"), std::make_shared<const GenericArgs>()), "Pair<>", "Pair<>"},
      {callable(KelvType::voidType(), {intType, stringType}, {"x", "rest"}, 1), "void(int x, ...string rest)",
       "void(int x, ...string rest)"},
      {callable(KelvType::externalType(), {KelvType::externalArrayType()}, {"a"}), "function(external[] a)",
       "function(external[] a)"},
      {typeOf("id"), "T<T>(T value)", "T<T>(T value)"},
      {TypeCreator::makeOptional(intType, 2), "int?+", "int?+"},
      {TypeCreator::makeExistent(intType), "int+", "int+"},
      {TypeCreator::makeArray(shape, 2, AscendVariance), "ascend Shape[][]", "ascend Shape[][]"},
      {KelvType::externalArrayType(), "external[]", "<MIXED_ARRAY>"},
      {KelvType::externalDictionaryType(), "System.Dictionary<external>", "<MIXED_DICT>"},
      {KelvType::nestedExternalArray(2), "[][]", "[][]"},
      {KelvType::nestedExternalArray(0), "", ""},
      {KelvType::nestedExternalDictionary(1), "{}", "{}"},
      {KelvType::nestedExternalDictionary(3), "{_: {_: {}}}", "{_: {_: {}}}"},
      {listOf({intType, stringType}), "int", "int,string"},
      {listOf({KelvType::externalArrayType(), intType}), "external[]", "<MIXED_ARRAY>,int"},
      {KelvType::signedByteType(), "signed byte", "signed byte"},
      {KelvType::starType(), "*", "*"},
      {KelvType::stringFunctionType(), "string()", "string()"},
      {KelvType::voidFunctionType(), "void()", "void()"},
      {typeOf("Color"), "Color", "Color"},
      {parameterOf("Pair", "K"), "K", "K"},
      {KelvType::noneType(), "<NONE>", "<NONE>"},
      {KelvType::errorType(), "<ERROR>", "<ERROR>"},
      {KelvType::moduleType(), "module", "module"},
      {KelvType::overloadType(), "<OVERLOAD>", "<OVERLOAD>"},
      {KelvType::labelType(), "<LABEL>", "<LABEL>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.toString(), c.text);
    EXPECT_EQ(c.type.toMessageString(), c.message);
  }
}

TEST(PrimitiveKinds, NamesAndIds) {
  // The ids are written as plain numbers and not as enumerators, so renumbering the kinds fails
  // here.
  EXPECT_EQ(KelvType::primitiveKindByName("signed byte"), 7u);
  EXPECT_EQ(KelvType::primitiveKindByName("auto"), 17u);
  EXPECT_EQ(KelvType::primitiveKindByName("function"), 21u);
  EXPECT_EQ(KelvType::primitiveName(0), "<NONE>");
  EXPECT_EQ(KelvType::primitiveName(19), "*");
  // An unknown name or id throws; there is no fallback to NoPrimitive.
  EXPECT_THROW(KelvType::primitiveKindByName("Shape"), std::out_of_range);
  EXPECT_THROW(KelvType::primitiveName(22), std::out_of_range);
  // The range is 2 to 16 inclusive. Id 17 lies outside it even though it has a name, "auto".
  EXPECT_TRUE(KelvType::isPrimitiveKind(2));
  EXPECT_TRUE(KelvType::isPrimitiveKind(16));
  EXPECT_FALSE(KelvType::isPrimitiveKind(1));
  EXPECT_FALSE(KelvType::isPrimitiveKind(17));
  // Compares addresses: each call returns a reference to the same object.
  EXPECT_EQ(&KelvType::errorType(), &KelvType::errorType());
}

TEST(TypeSets, KeepInsertionOrderWithoutDuplicates) {
  KelvType::TypeSet set;
  // Both insert and addUnique report whether the type was new, so the repeated int below returns
  // false and leaves the size at 2.
  EXPECT_TRUE(set.insert(KelvType(KelvType::intType())));
  EXPECT_TRUE(set.addUnique(KelvType::stringType()));
  EXPECT_FALSE(set.insert(KelvType(KelvType::intType())));
  EXPECT_TRUE(set.contains(KelvType::stringType()));
  KelvType::TypeSet copy;
  copy = set;
  EXPECT_EQ(copy.size(), 2u);
  // popFront removes the first type and returns it. The lookup must forget it too, and the set
  // that was copied from must keep both of its members.
  EXPECT_EQ(copy.popFront(), KelvType::intType());
  EXPECT_FALSE(copy.contains(KelvType::intType()));
  EXPECT_EQ(copy.front(), KelvType::stringType());
  EXPECT_EQ(set.size(), 2u);

  KelvType::TypeSet one;
  one.insert(KelvType(KelvType::boolType()));
  // One member collapses to the plain type, and the set it was taken from is left empty.
  EXPECT_EQ(KelvType::fromTypeSet(std::move(one)), KelvType::boolType());
  EXPECT_EQ(one.size(), 0u);
  const KelvType list = KelvType::fromTypeSet(std::move(set));
  ASSERT_EQ(list.getTag(), KelvType::TypeList);
  EXPECT_TRUE(list.typeListContains(KelvType::stringType()));
  // A list resolves to its first member, here int because it was inserted first.
  EXPECT_EQ(list.resolveTypeList(), KelvType::intType());
  EXPECT_TRUE(set.empty());
}

TEST_F(KelvTypeTest, QueriesOnArraysListsAndCallables) {
  const KelvType intType = KelvType::intType();
  const KelvType matrix = TypeCreator::makeArray(intType, 2, 0);
  // Each step removes one dimension: int[][] gives int[], and int[] gives int.
  EXPECT_EQ(matrix.getElementType(), TypeCreator::makeArray(intType, 1, 0));
  EXPECT_EQ(TypeCreator::makeArray(intType, 1, 0).getElementType(), intType);

  // Array queries on a list answer for its first member; the string behind it changes nothing.
  // Removing one dimension keeps the ascend variance.
  const KelvType list = listOf({TypeCreator::makeArray(typeOf("Shape"), 2, AscendVariance), KelvType::stringType()});
  EXPECT_TRUE(list.isArray());
  EXPECT_EQ(list.getArrayDimensions(), 2u);
  EXPECT_EQ(list.getArrayVariance(), AscendVariance);
  EXPECT_EQ(list.getElementType().toString(), "ascend Shape[]");

  // External arrays are not arrays to isArray, yet a nested one still reports its depth as its
  // dimensions and loses one level per element step.
  EXPECT_FALSE(KelvType::externalArrayType().isArray());
  EXPECT_FALSE(KelvType::nestedExternalArray(2).isArray());
  EXPECT_EQ(KelvType::externalArrayType().getArrayDimensions(), 0u);
  EXPECT_EQ(KelvType::nestedExternalArray(2).getArrayDimensions(), 2u);
  EXPECT_EQ(KelvType::nestedExternalArray(1).getElementType(), KelvType::nestedExternalArray(0));
  // The element type of this callable is its return type. returnsExternal looks further, through a
  // callable that itself returns a callable.
  const KelvType returnsExternal = callable(KelvType::externalType(), {}, {});
  EXPECT_EQ(returnsExternal.getElementType(), KelvType::externalType());
  EXPECT_TRUE(callable(returnsExternal, {}, {}).returnsExternal());
  // A type that is not callable is its own return type.
  EXPECT_EQ(intType.getReturnType(), intType);
  // The external type declares no parameters, so it supplies as many as it is asked for, and none
  // when no count is given.
  EXPECT_EQ(KelvType::externalType().getParameterTypes(3)->size(), 3u);
  EXPECT_TRUE(KelvType::externalType().getParameterTypes(KelvType::kNoVariadic)->empty());
  EXPECT_EQ(TypeCreator::makeNullable(intType).stripOptional(), intType);

  // A variadic parameter at position 1 of 2.
  const KelvType variadic = callable(KelvType::voidType(), {intType, KelvType::stringType()}, {"", ""}, 1);
  // The list is fitted to the argument count. One argument gives {int}, as the variadic part may
  // be empty; four give int and then string three times.
  EXPECT_EQ(*variadic.getParameterTypes(1), TypeVector{intType});
  EXPECT_EQ(variadic.getParameterTypes(4)->size(), 4u);
  EXPECT_EQ((*variadic.getParameterTypes(4))[3], KelvType::stringType());
  // Without a count the declared list itself comes back, the same shared pointer and not a copy.
  EXPECT_EQ(variadic.getParameterTypes(KelvType::kNoVariadic), variadic.getCallableObj().parameterTypes);
  // Only the int before the variadic parameter is required, so 1 and 9 arguments fit and 0 does
  // not.
  EXPECT_TRUE(variadic.acceptsArgumentCount(1));
  EXPECT_TRUE(variadic.acceptsArgumentCount(9));
  EXPECT_FALSE(variadic.acceptsArgumentCount(0));
  EXPECT_TRUE(callable(KelvType::externalType(), {KelvType::externalType()}, {""}).isFullyExternalCallable());
  EXPECT_FALSE(variadic.isFullyExternalCallable());
  // Merging kind 0 with kind 1 gives 2, the kind that prints as "?+"; merging a kind with itself
  // changes nothing.
  EXPECT_EQ(type::Optional::mergeKinds(0, 1), 2u);
  EXPECT_EQ(type::Optional::mergeKinds(1, 1), 1u);
}

}  // namespace
}  // namespace kelv::frontend::testing
