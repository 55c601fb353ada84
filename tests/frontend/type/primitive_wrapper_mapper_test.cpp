/*
 * Checks the mapping between built-in types and the library classes that stand for them, such as
 * int and System.Integer32, in both directions. Each test parses a small System module, builds a
 * PrimitiveWrapperMapper over it and compares the results, often by their text. What the mapper
 * can wrap depends on the classes that the library declares, so the tests rely on some being
 * absent. The last test hands over no library and expects nothing to be wrapped or recognised.
 */
#include <gtest/gtest.h>

#include <memory>

#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {
namespace {

// There is a class for bool, int and string but none for long, which makes long the example of a
// primitive without a wrapper. Shape and Color stand outside the module.
const char* const kLibrary = R"(
module System {
  class Object {}
  class Boolean {}
  class Integer32 {}
  class String {}
  class Array<T> {}
  class Function<T> {}
  class Enumeration<T> {}
  class Dictionary<T> {}
}
class Shape {}
enum Color { Red }
)";

class WrapperTest : public TypeFixture {
 protected:
  void SetUp() override { parse(kLibrary); }
  // Gives a one-parameter class its single argument: "System.Array" with int yields the class type
  // that unwraps to int[].
  KelvType argumentsOf(const char* name, const KelvType& argument, VarianceKind variance) {
    return TypeCreator::instantiateStruct(symbol(name), argument, variance);
  }
};

TEST_F(WrapperTest, WrapsPrimitivesArraysCallablesAndEnumerations) {
  PrimitiveWrapperMapper wrappers(library());
  const KelvType shape = typeOf("Shape");
  EXPECT_EQ(wrappers.wrapType(KelvType::intType()), typeOf("System.Integer32"));
  // A missing wrapper is reported as None, not as the type that was passed in.
  EXPECT_TRUE(wrappers.wrapType(KelvType::longType()).isNone());
  // Wrapping takes off one dimension and makes the rest the argument: Shape[] becomes Array<Shape>
  // and Shape[][] becomes Array<Shape[]>, with the ascend mark kept both times.
  EXPECT_EQ(wrappers.wrapType(TypeCreator::makeArray(shape, 1, AscendVariance)).toString(), "Array<ascend Shape>");
  EXPECT_EQ(wrappers.wrapType(TypeCreator::makeArray(shape, 2, AscendVariance)).toString(), "Array<ascend Shape[]>");
  // Callables and enumerations become the argument whole.
  EXPECT_EQ(wrappers.wrapType(KelvType::voidFunctionType()).toString(), "Function<void()>");
  EXPECT_EQ(wrappers.wrapType(typeOf("Color")).toString(), "Enumeration<Color>");
  // The optional mark is set aside and put back around the wrapper. Unlike wrapType, this method
  // returns its input when no wrapper exists, as the long case shows.
  EXPECT_EQ(wrappers.wrapKeepingOptional(TypeCreator::makeNullable(KelvType::intType())).toString(), "Integer32?");
  EXPECT_EQ(wrappers.wrapKeepingOptional(KelvType::longType()), KelvType::longType());
  EXPECT_TRUE(wrappers.hasWrapper(KelvType::stringType()));
  EXPECT_FALSE(wrappers.hasWrapper(shape));
  // Primitives have a wrapper only where the library declares its class.
  EXPECT_TRUE(wrappers.hasWrapper(KelvType::intType()));
  EXPECT_FALSE(wrappers.hasWrapper(KelvType::longType()));
  EXPECT_FALSE(wrappers.hasWrapper(KelvType::voidType()));
  EXPECT_TRUE(wrappers.hasWrapper(TypeCreator::makeArray(shape, 1, NoVariance)));
}

TEST_F(WrapperTest, UnwrapsLibraryClassTypes) {
  PrimitiveWrapperMapper wrappers(library());
  const KelvType t = parameterOf("System.Function", "T");
  EXPECT_EQ(wrappers.unwrapType(argumentsOf("System.Array", KelvType::intType(), NoVariance)).toString(), "int[]");
  // A type parameter as the argument of Function comes back as it is, while the Shape argument
  // below gives None.
  EXPECT_EQ(wrappers.unwrapType(argumentsOf("System.Function", t, NoVariance)), t);
  EXPECT_TRUE(wrappers.unwrapType(argumentsOf("System.Function", typeOf("Shape"), AscendVariance)).isNone());
  EXPECT_EQ(wrappers.unwrapType(typeOf("System.Boolean")), KelvType::boolType());
  // int is already a plain type, so there is nothing to unwrap and the answer is None.
  EXPECT_TRUE(wrappers.unwrapType(KelvType::intType()).isNone());
  EXPECT_TRUE(wrappers.needsUnwrap(typeOf("System.String")));
  EXPECT_FALSE(wrappers.needsUnwrap(typeOf("Shape")));
  // Library classes unwrap when they wrap a primitive or are arrays, functions or enumerations.
  EXPECT_TRUE(wrappers.needsUnwrap(typeOf("System.Integer32")));
  EXPECT_TRUE(wrappers.needsUnwrap(argumentsOf("System.Array", KelvType::intType(), NoVariance)));
  // Being declared in the library is not enough: Object and Dictionary have no built-in form to
  // unwrap to.
  EXPECT_FALSE(wrappers.needsUnwrap(typeOf("System.Object")));
  EXPECT_FALSE(wrappers.needsUnwrap(argumentsOf("System.Dictionary", KelvType::intType(), NoVariance)));
  // Falls back to the input where unwrapType would give None.
  EXPECT_EQ(wrappers.unwrapIfWrapped(typeOf("Shape")), typeOf("Shape"));
}

TEST_F(WrapperTest, DictionaryAndArrayQuestions) {
  PrimitiveWrapperMapper wrappers(library());
  const KelvType nested =
      argumentsOf("System.Dictionary", argumentsOf("System.Dictionary", KelvType::intType(), NoVariance), NoVariance);
  // Depth is counted through the arguments for the library class, and read from the type's number
  // for the nested external form. The value type drops one level, leaving Dictionary<int>.
  EXPECT_EQ(wrappers.dictionaryDepth(nested), 2u);
  EXPECT_EQ(wrappers.dictionaryDepth(KelvType::nestedExternalDictionary(3)), 3u);
  EXPECT_EQ(wrappers.dictionaryValueType(nested).toString(), "Dictionary<int>");
  EXPECT_TRUE(wrappers.isDictionaryLike(KelvType::externalDictionaryType()));
  EXPECT_TRUE(wrappers.isDictionaryOfExternal(argumentsOf("System.Dictionary", KelvType::externalType(), NoVariance)));
  EXPECT_TRUE(wrappers.isArrayOfExternal(argumentsOf("System.Array", KelvType::externalType(), NoVariance)));
  EXPECT_EQ(wrappers.iterationElementType(argumentsOf("System.Array", KelvType::intType(), NoVariance)),
            KelvType::intType());
  EXPECT_EQ(wrappers.elementOrFirstArgumentType(KelvType::externalDictionaryType()), KelvType::externalType());
  // int has neither an element nor a type argument; that gives the error type here, not None.
  EXPECT_EQ(wrappers.elementOrFirstArgumentType(KelvType::intType()), KelvType::errorType());
}

TEST_F(WrapperTest, MembersOfWrappedValues) {
  PrimitiveWrapperMapper wrappers(library());
  // Builds a member access by hand, with the annotations the mapper reads. The member's own symbol
  // is the same in every call, so the outcome depends on the object's type, its symbol and the
  // computed flag.
  auto access = [&](const KelvType& objectType, std::shared_ptr<symbol_table::Symbol> objectSymbol, bool computed) {
    auto member = std::make_unique<parser::MemberExpression>();
    member->object = std::make_unique<parser::Identifier>();
    member->computed = computed;
    global_annotation::setType(*member->object, objectType);
    if (objectSymbol) global_annotation::setSymbol(*member->object, objectSymbol);
    global_annotation::setSymbol(*member, symbol("System.Object"));
    return member;
  };
  EXPECT_TRUE(wrappers.isMemberOfWrappedValue(*access(KelvType::intType(), nullptr, false)));
  // Differs from the line above only in being computed, which is enough to rule it out.
  EXPECT_FALSE(wrappers.isMemberOfWrappedValue(*access(KelvType::intType(), nullptr, true)));
  EXPECT_FALSE(wrappers.isMemberOfWrappedValue(*access(typeOf("Shape"), symbol("Shape"), false)));
  EXPECT_FALSE(wrappers.isMemberOfWrappedValue(*access(KelvType::longType(), nullptr, false)));
}

TEST_F(WrapperTest, NothingWrapsWithoutTheLibrary) {
  // The source still declares the System classes, but the mapper is not given them. The Dictionary
  // type below is therefore not recognised by its name alone.
  PrimitiveWrapperMapper wrappers(library(false));
  EXPECT_TRUE(wrappers.wrapType(KelvType::intType()).isNone());
  EXPECT_TRUE(wrappers.wrapType(TypeCreator::makeArray(KelvType::intType(), 1, 0)).isNone());
  EXPECT_FALSE(wrappers.hasWrapper(KelvType::intType()));
  EXPECT_FALSE(wrappers.isDictionaryLike(argumentsOf("System.Dictionary", KelvType::intType(), NoVariance)));
}

}  // namespace
}  // namespace kelv::frontend::testing
