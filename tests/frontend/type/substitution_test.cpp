/*
 * Tests how generic parameters are bound to arguments and replaced: along class hierarchies, in
 * function instantiations, for arrays and enumerations through library classes, and through
 * constraints. Each test parses its own declarations, then calls utils() for a fresh ITypeUtils
 * and asks it for maps or substituted types. Maps are mostly compared as ordered lists of text
 * pairs, so the order of bindings is part of what is checked. Several checks compare shared
 * pointers instead, to prove that a cached map or an untouched type is reused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {
namespace {

using Bindings = std::vector<std::pair<std::string, std::string>>;

// Parameter and argument texts in map order.
Bindings bindingsOf(const std::shared_ptr<const SubstitutionMap>& map) {
  Bindings bindings;
  // A null map and an empty one both give an empty list, so tests that care about the difference
  // compare the pointer itself.
  if (!map) return bindings;
  for (const auto& [parameter, argument] : *map) {
    // The symbol's name is qualified, as in "B.T", which keeps the equally named parameters of
    // different classes apart.
    bindings.emplace_back(parameter.getSymbol()->name, argument.toString());
  }
  return bindings;
}

class SubstitutionTest : public TypeFixture {
 protected:
  // Must follow parse. Each call replaces both objects, so a reference from an earlier call is no
  // longer valid after the next one.
  ITypeUtils& utils(bool withLibrary = false) {
    auto& stdlib = library(withLibrary);
    wrappers_ = std::make_unique<PrimitiveWrapperMapper>(stdlib);
    utils_ = ITypeUtils::create(stdlib, *wrappers_);
    return *utils_;
  }
  // Binds every entry without variance. As insert keeps the first binding, a repeated parameter
  // would keep its first argument.
  std::shared_ptr<const SubstitutionMap> mapOf(std::vector<std::pair<KelvType, KelvType>> entries) {
    auto map = std::make_shared<SubstitutionMap>();
    for (auto& [parameter, argument] : entries) map->insert(parameter, {argument, NoVariance});
    return map;
  }

  // Members are destroyed in reverse order, so the utility object goes before the mapper it was
  // created with. Keep this order.
  std::unique_ptr<PrimitiveWrapperMapper> wrappers_;
  std::unique_ptr<ITypeUtils> utils_;
};

TEST_F(SubstitutionTest, BaseMapsFollowTheHeritageList) {
  parse(R"(
class List<E> {}
class B<T> {}
class C<U> : B<U> {}
class D : C<int> {}
class Compound<U> : B<List<U>> {}
class E : Compound<int> {}
interface I<T> {}
class Twice : I<int>, I<string> {}
class Plain {}
class Other {}
)");
  auto& types = utils();
  // The map speaks in the derived class's terms: C<U> extends B<U>, so B.T is bound to C's own U.
  EXPECT_EQ(bindingsOf(types.getBaseSubstitutionMaps(structure("B"), structure("C")).at(0)), (Bindings{{"B.T", "U"}}));
  // The nearest class comes first. D binds C.U to int, and B.T, which was bound to U, follows it
  // to int.
  EXPECT_EQ(bindingsOf(types.getHierarchySubstitutionMap(structure("D"))), (Bindings{{"C.U", "int"}, {"B.T", "int"}}));
  // A compound binding of a farther base stays in the intermediate class's terms.
  EXPECT_EQ(bindingsOf(types.getHierarchySubstitutionMap(structure("E"))),
            (Bindings{{"Compound.U", "int"}, {"B.T", "List<U>"}}));

  // The later heritage entry's map comes first.
  const auto twice = types.getBaseSubstitutionMaps(structure("I"), structure("Twice"));
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(bindingsOf(twice[0]), (Bindings{{"I.T", "string"}}));
  EXPECT_EQ(bindingsOf(twice[1]), (Bindings{{"I.T", "int"}}));

  // A class counts as its own base and gives one empty map. No maps at all means that the two
  // classes are unrelated, as in the checks below.
  const auto same = types.getBaseSubstitutionMaps(structure("Plain"), structure("Plain"));
  ASSERT_EQ(same.size(), 1u);
  EXPECT_TRUE(same[0]->empty());
  EXPECT_TRUE(types.getBaseSubstitutionMaps(structure("B"), structure("Other")).empty());
  EXPECT_TRUE(types.getBaseSubstitutionMaps(structure("Plain"), structure("D")).empty());

  // Cached: an equal key gives the same shared map.
  EXPECT_EQ(types.getHierarchySubstitutionMap(structure("D")), types.getHierarchySubstitutionMap(structure("D")));
  // The two instances are built separately and are equal only by value, so the same pointer shows
  // that the lookup does not depend on the type's object.
  EXPECT_EQ(types.getSubstitutionMap(instance("C", {KelvType::intType()})),
            types.getSubstitutionMap(instance("C", {KelvType::intType()})));
  EXPECT_EQ(types.getBaseSubstitutionMaps(structure("B"), structure("C")).at(0),
            types.getBaseSubstitutionMaps(structure("B"), structure("C")).at(0));
}

// Every instantiation reached through any base counts, not only the first path's: a class's own
// entry and its base class's, two entries of a base, and a chain below them.
TEST_F(SubstitutionTest, BaseMapsCoverEveryPathToTheBase) {
  parse(R"(
interface I<T> {}
class Base : I<string> {}
class Derived : Base, I<int> {}
class Leaf : Derived {}
class Both : I<string>, I<int> {}
class Sub : Both {}
class Left : I<int> {}
class Diamond : Left, I<int> {}
)");
  auto& types = utils();
  // Derived lists I<int> after Base, so int comes first and the string from Base second; Leaf adds
  // nothing and sees the same two. Diamond reaches I<int> by two paths, but equal maps are kept
  // only once.
  const std::vector<std::pair<const char*, std::vector<Bindings>>> cases = {
      {"Derived", {{{"I.T", "int"}}, {{"I.T", "string"}}}},
      {"Leaf", {{{"I.T", "int"}}, {{"I.T", "string"}}}},
      {"Sub", {{{"I.T", "int"}}, {{"I.T", "string"}}}},
      {"Diamond", {{{"I.T", "int"}}}},
  };
  for (const auto& [derived, expected] : cases) {
    const auto& maps = types.getBaseSubstitutionMaps(structure("I"), structure(derived));
    std::vector<Bindings> actual;
    for (const auto& map : maps) actual.push_back(bindingsOf(map));
    EXPECT_EQ(actual, expected) << derived;
  }
}

// A member of the farthest base, seen through a chain of generic classes, gets the
// argument written at the bottom of the chain.
TEST_F(SubstitutionTest, SubstitutionThroughSeveralGenericLevels) {
  parse(R"(
class A<T> {}
class B<U> : A<U> {}
class C<V> : B<V> {}
class Box<W> {}
)");
  auto& types = utils();
  // The optional mark is stripped before the lookup, so C<string>? gives the full chain: V is
  // string, hence U is string, hence T is string.
  const auto map = types.getSubstitutionMap(TypeCreator::makeNullable(instance("C", {KelvType::stringType()})));
  EXPECT_EQ(bindingsOf(map), (Bindings{{"C.V", "string"}, {"B.U", "string"}, {"A.T", "string"}}));

  const KelvType t = parameterOf("A", "T");
  // Has the type T[][](Box<T>? box, int count), which puts the parameter inside an array, a class
  // argument and an optional. The int parameter has to come through unchanged.
  const KelvType member = TypeCreator::makeCallable(
      TypeCreator::makeArray(t, 2, NoVariance), {TypeCreator::makeNullable(instance("Box", {t})), KelvType::intType()},
      {"box", "count"}, KelvType::kNoVariadic);
  EXPECT_EQ(types.substituteGenericArguments(member, map).toString(), "string[][](Box<string>? box, int count)");
  // Parts without parameters stay shared.
  const KelvType plain = TypeCreator::makeCallable(KelvType::intType(), {KelvType::intType()}, {""}, 0);
  EXPECT_EQ(types.substituteGenericArguments(plain, map).getTypeObject(), plain.getTypeObject());
}

TEST_F(SubstitutionTest, SubstitutionRules) {
  parse("class List<T> {} class Foo<T, U> {} class Plain {} enum Color { Red }");
  auto& types = utils();
  const KelvType t = parameterOf("List", "T");
  const KelvType array = TypeCreator::makeArray(t, 2, NoVariance);
  // An array whose element becomes external collapses to plain external and loses both dimensions,
  // while int keeps them and gives int[][].
  EXPECT_EQ(types.substituteGenericArguments(array, mapOf({{t, KelvType::externalType()}})), KelvType::externalType());
  EXPECT_EQ(types.substituteGenericArguments(array, mapOf({{t, KelvType::intType()}})).toString(), "int[][]");
  // The optional mark survives the substitution: List<T>+ becomes List<string>+.
  const KelvType list = TypeCreator::makeExistent(instance("List", {t}));
  EXPECT_EQ(types.substituteGenericArguments(list, mapOf({{t, KelvType::stringType()}})).toString(), "List<string>+");
  EXPECT_EQ(types.substituteGenericArguments(typeOf("Color"), mapOf({{t, KelvType::intType()}})), typeOf("Color"));
  EXPECT_EQ(types.substituteGenericArguments(KelvType::intType(), mapOf({{t, KelvType::stringType()}})),
            KelvType::intType());
  // A null map is allowed and returns the type as it is.
  EXPECT_EQ(types.substituteGenericArguments(array, nullptr), array);
  // A generic class named without arguments gets its own parameters, mapped where bound.
  EXPECT_EQ(types.substituteGenericArguments(typeOf("Foo"), mapOf({{parameterOf("Foo", "U"), KelvType::intType()}}))
                .toString(),
            "Foo<T,int>");

  // Inside its own body a generic class is seen with its own parameters as arguments; a class
  // without parameters is just its plain type.
  EXPECT_EQ(types.getThisType(symbol("Foo")).toString(), "Foo<T,U>");
  EXPECT_EQ(types.getThisType(symbol("Plain")), typeOf("Plain"));
  // Only the named class is given its parameters, here beneath an array: Foo[] becomes Foo<T,U>[].
  EXPECT_EQ(
      types.substituteOwnGenericParameters(TypeCreator::makeArray(typeOf("Foo"), 1, 0), structure("Foo")).toString(),
      "Foo<T,U>[]");

  // No class stands behind these types, so the result is null and not an empty map. The array gets
  // null because utils() was called without the library, and t because it has no constraint.
  EXPECT_EQ(types.getSubstitutionMap(KelvType::intType()), nullptr);
  EXPECT_EQ(types.getSubstitutionMap(array), nullptr);
  EXPECT_EQ(types.getSubstitutionMap(t), nullptr);
}

TEST_F(SubstitutionTest, LibraryClassesBindArraysAndEnumerations) {
  parse("module System { class Object {} class Array<T> {} class Enumeration<T> {} } enum Color { Red }");
  auto& types = utils(true);
  const KelvType array = TypeCreator::makeArray(KelvType::intType(), 2, NoVariance);
  // One dimension is taken off for the argument, so int[][] binds the parameter of System.Array to
  // int[]. An enumeration binds its own type.
  EXPECT_EQ(bindingsOf(types.getSubstitutionMap(array)), (Bindings{{"System.Array.T", "int[]"}}));
  EXPECT_EQ(bindingsOf(types.getSubstitutionMap(typeOf("Color"))), (Bindings{{"System.Enumeration.T", "Color"}}));
}

TEST_F(SubstitutionTest, GenericFunctionInstantiation) {
  parse("T pick<T, U>(T first, U second) { return first; }");
  auto& types = utils();
  auto& function = *parser::symbolNode<parser::FunctionDeclaration>(*symbol("pick"));
  const KelvType generic = typeOf("pick");

  // Binds T to T and U to U. The text stays the same, but the parts become self generic
  // parameters, so the result differs from the generic type and counts as having arguments.
  const KelvType own = types.instantiateWithOwnGenericParameters(generic, function);
  EXPECT_EQ(own.toString(), "T<T,U>(T first, U second)");
  EXPECT_TRUE(own.getReturnType().isSelfGenericParameter());
  EXPECT_NE(own, generic);
  EXPECT_FALSE(own.isGenericWithoutArguments());

  // Stands in for a written <int, string>. Arguments and variances are parallel lists, so each
  // argument needs its variance pushed with it, and its type is set as an annotation on the node.
  parser::GenericInstantiation instantiation;
  for (const KelvType* argument : {&KelvType::intType(), &KelvType::stringType()}) {
    auto node = std::make_unique<parser::IdentifierType>();
    global_annotation::setType(*node, *argument);
    instantiation.genericArguments.push_back(std::move(node));
    instantiation.variances.push_back(NoVariance);
  }
  // T becomes int and U becomes string throughout, and the list in angle brackets shows the
  // arguments in place of the parameter names.
  const KelvType explicitly = types.instantiateWithExplicitArguments(generic, function, instantiation);
  EXPECT_EQ(explicitly.toString(), "int<int,string>(int first, string second)");
  // Stripping drops the arguments only: the substituted parts stay.
  const KelvType stripped = TypeCreator::stripGenericArguments(explicitly);
  EXPECT_TRUE(stripped.isGenericWithoutArguments());
  EXPECT_EQ(stripped.toString(), "int<T,U>(int first, string second)");

  const KelvType plain = TypeCreator::makeCallable(KelvType::intType(), {}, {}, KelvType::kNoVariadic);
  // A callable without generic parameters comes back unchanged, even though arguments are
  // supplied.
  EXPECT_EQ(types.instantiateWithExplicitArguments(plain, function, instantiation), plain);
}

// class A<T> : B<T> {} class B<T> : A<T> {}: every map and walk ends; semantic analysis
// reports the cycle.
TEST_F(SubstitutionTest, CyclicHierarchiesTerminate) {
  parse("class A<T> : B<T> {} class B<T> : A<T> {} class C : A<int> {}");
  auto& types = utils();
  EXPECT_NE(types.getSubstitutionMap(instance("A", {KelvType::intType()})), nullptr);
  // The results are dropped on purpose: returning at all is what is being tested.
  types.getHierarchySubstitutionMap(structure("A"));
  types.getHierarchySubstitutionMap(structure("C"));
  EXPECT_FALSE(types.getBaseSubstitutionMaps(structure("A"), structure("B")).empty());
  EXPECT_EQ(types.getThisType(symbol("B")).toString(), "B<T>");
  EXPECT_TRUE(typeOf("A").isBaseStructOf(typeOf("B")));
  // C extends A<int>, and A extends B, so B is reached through the cycle.
  EXPECT_TRUE(typeOf("B").isBaseStructOf(typeOf("C")));
}

TEST_F(SubstitutionTest, GenericParameterQueries) {
  parse(R"(
class Foo<T> {}
class Bar<T> {}
interface Shape {}
class Holder<Free, Boxed : Shape, Primitive : int, Nullable : Shape?> {}
)");
  auto& types = utils();
  // Both parameters are written T but belong to different classes, so they must be treated as two.
  const KelvType t = parameterOf("Foo", "T");
  const KelvType u = parameterOf("Bar", "T");
  auto args = [](std::vector<GenericArgType> list) { return std::make_shared<const GenericArgs>(std::move(list)); };
  const KelvType callable =
      TypeCreator::makeCallable(TypeCreator::makeNullable(t), {t, u, t}, {"", "", ""}, KelvType::kNoVariadic);

  EXPECT_TRUE(types.containsGenericParameter(t));
  EXPECT_FALSE(types.containsGenericParameter(TypeCreator::makeArray(KelvType::intType(), 1, 0)));
  EXPECT_TRUE(types.containsGenericParameter(
      TypeCreator::makeCallable(TypeCreator::makeNullable(t), {}, {}, KelvType::kNoVariadic)));
  // The callable has the form T?(T, u, T). Parameters are collected in order of first appearance
  // without repeats, the return type included, which gives t and then u.
  const auto collected = types.collectGenericParameters(callable);
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected.items()[0], t);
  EXPECT_EQ(collected.items()[1], u);
  EXPECT_TRUE(types.collectGenericParameters(KelvType::intType()).empty());

  struct VarianceCase {
    const char* name;
    KelvType type;
    int expected;  // -1: no map
  };
  // The expected numbers are variances: 0 for none, 1 for descend, 2 for ascend. Where Foo's
  // argument has none written, it is looked for inside: Foo<Bar<descend int>> gives 1, and an
  // ascend array gives 2. Unlike getSubstitutionMap, computeVariance does not look through an
  // optional, and an argument list that is too short also gives null.
  const VarianceCase variances[] = {
      {"Written", TypeCreator::makeStructType(symbol("Foo"), args({{typeOf("Shape"), AscendVariance}})), 2},
      {"None", instance("Foo", {KelvType::intType()}), 0},
      {"FoundInside",
       instance("Foo", {TypeCreator::makeStructType(symbol("Bar"), args({{KelvType::intType(), DescendVariance}}))}),
       1},
      {"ArrayElement", instance("Foo", {TypeCreator::makeArray(typeOf("Shape"), 1, AscendVariance)}), 2},
      {"OptionalNotStripped", TypeCreator::makeNullable(instance("Foo", {KelvType::intType()})), -1},
      {"FewerArguments", TypeCreator::makeStructType(symbol("Foo"), args({})), -1},
  };
  for (const auto& c : variances) {
    SCOPED_TRACE(c.name);
    const auto map = types.computeVariance(c.type);
    if (c.expected < 0) {
      EXPECT_EQ(map, nullptr);
    } else {
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->at(t), static_cast<VarianceKind>(c.expected));
    }
  }

  // A parameter passes when it has no constraint or one that is a class or interface. An int
  // constraint and an optional one both fail.
  EXPECT_TRUE(types.isStructOrUnconstrainedGenericParameter(parameterOf("Holder", "Free")));
  EXPECT_TRUE(types.isStructOrUnconstrainedGenericParameter(parameterOf("Holder", "Boxed")));
  EXPECT_FALSE(types.isStructOrUnconstrainedGenericParameter(parameterOf("Holder", "Primitive")));
  EXPECT_FALSE(types.isStructOrUnconstrainedGenericParameter(parameterOf("Holder", "Nullable")));
  EXPECT_FALSE(types.isExceptionConstrainedGenericParameter(parameterOf("Holder", "Free")));
  EXPECT_TRUE(hasNullableConstraint(parameterOf("Holder", "Nullable")));
  EXPECT_FALSE(hasNullableConstraint(parameterOf("Holder", "Boxed")));
  EXPECT_TRUE(types.isStructTypeOutsideModules(typeOf("Shape")));

  // An array answers as if it were a class with its element type as the argument. A type without
  // arguments gives an empty list and not null, so the result can be dereferenced.
  EXPECT_EQ(types.getTypeArgumentsAsClass(TypeCreator::makeArray(KelvType::intType(), 1, 0))->at(0).toString(), "int");
  EXPECT_TRUE(types.getTypeArgumentsAsClass(KelvType::stringType())->empty());
  const KelvType fooOfInt = instance("Foo", {KelvType::intType()});
  // The optional is looked through, and the argument list is the shared one, not a copy.
  EXPECT_EQ(types.getTypeArgumentsAsClass(TypeCreator::makeNullable(fooOfInt)), fooOfInt.getTypeArguments());
  EXPECT_FALSE(types.isIndexableContainerType(instance("Foo", {KelvType::intType()})));
  EXPECT_TRUE(types.isIterableContainerType(TypeCreator::makeArray(KelvType::intType(), 1, 0)));
}

TEST_F(SubstitutionTest, BaseClassTypes) {
  parse("class A<T> {} class Plain {} class B : A<int> {} class P : Plain {} class None {}");
  auto& types = utils();
  auto declaration = [&](const char* name) -> parser::ClassDeclaration& {
    return *parser::symbolNode<parser::ClassDeclaration>(*symbol(name));
  };
  // The base keeps the arguments from the heritage list, so B yields A<int>. A class without a
  // base yields None.
  EXPECT_EQ(types.getBaseClassType(declaration("B")).toString(), "A<int>");
  EXPECT_EQ(types.getBaseClassType(declaration("P")), typeOf("Plain"));
  EXPECT_TRUE(types.getBaseClassType(declaration("None")).isNone());
}

TEST_F(SubstitutionTest, GenericParameterConstraintMaps) {
  parse(R"(
module System { class Object {} }
class Box<T> {}
class Wrapped<W : Box<int>> {}
)");
  auto& types = utils(true);
  // W itself has no arguments; the map comes from its constraint Box<int>. An unconstrained
  // parameter gives null instead.
  EXPECT_EQ(bindingsOf(types.getSubstitutionMap(parameterOf("Wrapped", "W"))), (Bindings{{"Box.T", "int"}}));
}

// Small maps are scanned and big ones indexed: at both sizes and across the change, a map keeps
// the insertion order, keeps the first binding of a key, and finds every key it holds.
TEST_F(SubstitutionTest, MapsOfEverySizeKeepOrderAndFirstBindings) {
  std::string parameters;
  // Builds "P0, P1, ..., P39", with the separator before each name but the first.
  for (int i = 0; i < 40; ++i) parameters += (i ? ", P" : "P") + std::to_string(i);
  parse("class Many<" + parameters + "> {} class Other<Q> {}");
  const KelvType outside = parameterOf("Other", "Q");
  // The sizes 16 and 17 are neighbours, and 40 uses every parameter of Many.
  for (const std::size_t size : {1, 16, 17, 40}) {
    SCOPED_TRACE(size);
    SubstitutionMap map;
    Bindings expected;
    for (std::size_t i = 0; i < size; ++i) {
      const std::string name = "P" + std::to_string(i);
      EXPECT_TRUE(map.insert(parameterOf("Many", name), {KelvType::intType(), NoVariance}));
      expected.emplace_back("Many." + name, "int");
    }
    // The second binding of P0 is refused, and expected still lists int for it, so an overwrite
    // would show up in the comparison below.
    EXPECT_FALSE(map.insert(parameterOf("Many", "P0"), {KelvType::stringType(), NoVariance}));
    EXPECT_EQ(bindingsOf(std::make_shared<const SubstitutionMap>(std::move(map))), expected);
  }
  SubstitutionMap map;
  for (int i = 0; i < 40; ++i) map.insert(parameterOf("Many", "P" + std::to_string(i)), {KelvType::longType(), 0});
  for (int i = 0; i < 40; ++i) {
    // find returns null for an unknown key and otherwise points to the stored argument. Outside
    // belongs to another class and must not be found.
    const GenericArgType* bound = map.find(parameterOf("Many", "P" + std::to_string(i)));
    ASSERT_NE(bound, nullptr) << i;
    EXPECT_EQ(bound->type, KelvType::longType());
  }
  EXPECT_EQ(map.find(outside), nullptr);
  EXPECT_FALSE(map.contains(outside));
}

// A class type remembers the map one utility object found for it; another utility object (here
// made after the first is gone) must compute its own and not read the first one's.
TEST_F(SubstitutionTest, TypesRememberMapsPerUtilityObject) {
  parse("class Box<T> {} class Pair<K, V> : Box<V> {}");
  // Lives outside the loop, so the second round gets a type that has already been asked about by
  // the first round's utility object.
  const KelvType pair = instance("Pair", {KelvType::stringType(), KelvType::intType()});
  const Bindings expected{{"Pair.K", "string"}, {"Pair.V", "int"}, {"Box.T", "int"}};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    auto& types = utils();
    const auto first = types.getSubstitutionMap(pair);
    EXPECT_EQ(bindingsOf(first), expected);
    // Within one utility object, repeated lookups give the same shared map.
    EXPECT_EQ(types.getSubstitutionMap(pair), first);
    // An equal type built anew finds the same map by value.
    EXPECT_EQ(types.getSubstitutionMap(instance("Pair", {KelvType::stringType(), KelvType::intType()})), first);
    // Ends the first utility object before utils() makes the next one, so nothing remembered from
    // it may be relied on in the second round.
    utils_.reset();
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
