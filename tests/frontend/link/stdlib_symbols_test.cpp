/*
 * Checks how library symbols, types and modules are looked up, and how classes and types are
 * tested against them. One program linked with the library is made for the whole LibrarySymbols
 * suite and shared by its tests, so kept answers and added modules carry over from one test to the
 * next. The table of getters is run on that program and on one linked without the library, where
 * the same calls must give nothing. Tests that need sources of their own link a separate program.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/link/native_polyfills.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

using frontend::StdlibSymbols;
using Getter = StdlibSymbols::SymbolPtr (StdlibSymbols::*)();

struct WellKnown {
  Getter getter;
  const char* name;
  std::uint32_t kind;
};

// Names are full ones with the module path, as the symbols themselves carry them. The kind sets
// IComparable, an interface, and the two Entity symbols apart from the classes.
const WellKnown kWellKnown[] = {
    {&StdlibSymbols::getObjectClass, "System.Object", ClassKind},
    {&StdlibSymbols::getArrayClass, "System.Array", ClassKind},
    {&StdlibSymbols::getEnumerationClass, "System.Enumeration", ClassKind},
    {&StdlibSymbols::getFunctionClass, "System.Function", ClassKind},
    {&StdlibSymbols::getBooleanClass, "System.Boolean", ClassKind},
    {&StdlibSymbols::getConsoleClass, "System.Console", ClassKind},
    {&StdlibSymbols::getCharacterClass, "System.Character", ClassKind},
    {&StdlibSymbols::getDoubleClass, "System.Double", ClassKind},
    {&StdlibSymbols::getDictionaryClass, "System.Dictionary", ClassKind},
    {&StdlibSymbols::getInteger8Class, "System.Integer8", ClassKind},
    {&StdlibSymbols::getInteger16Class, "System.Integer16", ClassKind},
    {&StdlibSymbols::getInteger32Class, "System.Integer32", ClassKind},
    {&StdlibSymbols::getUInteger8Class, "System.UInteger8", ClassKind},
    {&StdlibSymbols::getUInteger16Class, "System.UInteger16", ClassKind},
    {&StdlibSymbols::getUInteger32Class, "System.UInteger32", ClassKind},
    {&StdlibSymbols::getStringClass, "System.String", ClassKind},
    {&StdlibSymbols::getExceptionClass, "System.Exception", ClassKind},
    {&StdlibSymbols::getIComparableInterface, "System.IComparable", InterfaceKind},
    {&StdlibSymbols::getRegExpClass, "System.RegExp", ClassKind},
    {&StdlibSymbols::getInnerClass, "System.Inner", ClassKind},
    {&StdlibSymbols::getCreateDownCastErrException, "System.Internal.createDownCastErrException", Entity},
    {&StdlibSymbols::getCreateNullCastErrException, "System.Internal.createNullCastErrException", Entity},
};

class LibrarySymbols : public ::testing::Test {
 protected:
  // The static pointer takes the program over from its unique_ptr, and TearDownTestSuite deletes
  // it, so it lives as long as the suite. If linking gives nothing, it stays null.
  static void SetUpTestSuite() { linked = linkAll({{"main.kelv", "var v = 1;"}}, true).release(); }
  static void TearDownTestSuite() {
    delete linked;
    linked = nullptr;
  }
  StdlibSymbols& stdlib() { return *linked->stdlib; }

  static FullyLinked* linked;
};

FullyLinked* LibrarySymbols::linked = nullptr;

TEST_F(LibrarySymbols, EveryWellKnownSymbolIsFoundOnceAndKept) {
  ASSERT_TRUE(linked);
  for (const WellKnown& known : kWellKnown) {
    auto symbol = (stdlib().*known.getter)();
    ASSERT_TRUE(symbol) << known.name;
    EXPECT_EQ(symbol->name, known.name);
    EXPECT_EQ(symbol->kind, known.kind) << known.name;
    // A second call must give the same symbol object, not an equal one.
    EXPECT_EQ((stdlib().*known.getter)(), symbol) << known.name;
  }
}

TEST_F(LibrarySymbols, WithoutTheLibraryEveryGetterIsEmptyAndEveryTestFalse) {
  // The source declares a System.Object and a System.Array of its own, so a match by name alone
  // would be caught: the getters must stay empty although both names exist.
  auto bare = linkAll({{"main.kelv", "module System { class Object { } class Array { } }\nvar v = 1;\n"}}, false);
  ASSERT_TRUE(bare);
  for (const WellKnown& known : kWellKnown) EXPECT_FALSE(((*bare->stdlib).*known.getter)()) << known.name;
  // The lookup by full name does find the declared class, so the test after it shows that
  // isArrayClass does not go by the name.
  auto array = bare->stdlib->findSymbolByFqn("System.Array");
  ASSERT_TRUE(array);
  EXPECT_FALSE(bare->stdlib->isArrayClass(array));
  // With no library Object class to build on, the type comes back with the None tag.
  EXPECT_EQ(bare->stdlib->getObjectType().getTag(), frontend::KelvType::None);
}

TEST_F(LibrarySymbols, ClassTestsCompareByIdentity) {
  auto array = stdlib().getArrayClass();
  EXPECT_TRUE(stdlib().isArrayClass(array));
  EXPECT_FALSE(stdlib().isDictionaryClass(array));
  EXPECT_TRUE(stdlib().isBooleanClass(stdlib().getBooleanClass().get()));
  EXPECT_TRUE(stdlib().isIComparableInterface(stdlib().getIComparableInterface().get()));
  EXPECT_TRUE(stdlib().isExactExceptionClass(stdlib().getExceptionClass()));
  // CastException must pass the general test, which takes derived classes too, and fail the exact
  // one, which takes Exception alone.
  auto cast = stdlib().findSymbolByFqn("System.Exceptions.CastException");
  ASSERT_TRUE(cast);
  EXPECT_TRUE(stdlib().isExceptionClass(cast));
  EXPECT_FALSE(stdlib().isExactExceptionClass(cast));
  EXPECT_FALSE(stdlib().isExceptionClass(array));
}

// A type test holds for a type of exactly its class: an optional of it, another class's type,
// a type of another tag, or (for the generic classes) the class written without its arguments
// answers no.
TEST_F(LibrarySymbols, TypeTestsHoldForTheirClassTypeAlone) {
  using frontend::KelvType;
  using frontend::TypeCreator;
  StdlibSymbols& s = stdlib();
  const KelvType object = TypeCreator::typeOfStruct(s.getObjectClass());
  const KelvType exception = TypeCreator::typeOfStruct(s.getExceptionClass());
  const KelvType arrayOfInt =
      TypeCreator::instantiateStruct(s.getArrayClass(), KelvType::intType(), frontend::NoVariance);
  const KelvType bareArray = TypeCreator::typeOfStruct(s.getArrayClass());
  const KelvType dictionaryOfInt =
      TypeCreator::instantiateStruct(s.getDictionaryClass(), KelvType::intType(), frontend::NoVariance);
  const KelvType optionalObject = TypeCreator::makeOptional(object, frontend::type::Optional::Nullable);
  struct Case {
    const char* what;
    bool (StdlibSymbols::*test)(const KelvType&);
    KelvType type;
    bool expected;
  };
  // Array of int and Dictionary of int are each put to the other's test: both are instances over
  // int, so only the class can tell them apart.
  const Case cases[] = {
      {"Object", &StdlibSymbols::isObjectType, object, true},
      {"Object?", &StdlibSymbols::isObjectType, optionalObject, false},
      {"Exception as Object", &StdlibSymbols::isObjectType, exception, false},
      {"int as Object", &StdlibSymbols::isObjectType, KelvType::intType(), false},
      {"Exception", &StdlibSymbols::isExactExceptionType, exception, true},
      {"Array<int>", &StdlibSymbols::isArrayType, arrayOfInt, true},
      {"Array without arguments", &StdlibSymbols::isArrayType, bareArray, false},
      {"Dictionary<int> as Array", &StdlibSymbols::isArrayType, dictionaryOfInt, false},
      {"Dictionary<int>", &StdlibSymbols::isDictionaryType, dictionaryOfInt, true},
      {"Array<int> as Dictionary", &StdlibSymbols::isDictionaryType, arrayOfInt, false},
      {"Object as Dictionary", &StdlibSymbols::isDictionaryType, object, false},
  };
  for (const Case& c : cases) EXPECT_EQ((s.*c.test)(c.type), c.expected) << c.what;
}

// The answers are kept per class: asked again they must not change, and a class made where
// one that went used to be must get its own.
TEST_F(LibrarySymbols, ExceptionTestsKeepTheirAnswersPerClass) {
  auto cast = stdlib().findSymbolByFqn("System.Exceptions.CastException");
  auto array = stdlib().getArrayClass();
  ASSERT_TRUE(cast && array);
  // The first round may have to work an answer out, the second has to repeat it. Exception itself
  // counts as an exception class in both.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(stdlib().isExceptionClass(cast)) << round;
    EXPECT_TRUE(stdlib().isExceptionClass(stdlib().getExceptionClass())) << round;
    EXPECT_FALSE(stdlib().isExceptionClass(array)) << round;
  }
  auto* exception = static_cast<Struct*>(stdlib().getExceptionClass().get());
  // Each class is freed at the end of its round, so the next may get the same address. An answer
  // kept by address alone would then be the old one: a wrong no when the second class derives, a
  // wrong yes when the third does not.
  for (bool derives : {false, true, false}) {
    // Owned apart from its count, so that its memory is free for the next one once it goes.
    std::shared_ptr<Class> made(new Class(nullptr, nullptr));
    if (derives) made->addBase(exception);
    EXPECT_EQ(stdlib().isExceptionClass(made), derives);
    EXPECT_EQ(stdlib().isExceptionClass(made), derives);
  }
}

TEST_F(LibrarySymbols, MembersFoundByName) {
  EXPECT_EQ(stdlib().getDoublePositiveInfinity()->name, "System.Double.POSITIVE_INFINITY");
  EXPECT_EQ(stdlib().getFunctionLengthExternal()->name, "System.Function._lengthExternal");
  EXPECT_EQ(stdlib().getArraySortNumbers()->name, "System.Array._sortNumbers");
  // The key is class and method without the System prefix; the symbol found is a separate library
  // method, _polyfillIndexOf of System.Array. A method without one, such as Array.push below,
  // gives an empty pointer.
  auto polyfill = stdlib().getPolyfill("Array.indexOf");
  ASSERT_TRUE(polyfill);
  EXPECT_EQ(polyfill->name, "System.Array._polyfillIndexOf");
  EXPECT_EQ(stdlib().getPolyfill("Array.indexOf"), polyfill);
  EXPECT_FALSE(stdlib().getPolyfill("Array.push"));
  EXPECT_TRUE(frontend::hasPolyfill("String.trim"));
  // Pins the number of native methods with a polyfill, so adding or removing one has to change
  // this line.
  EXPECT_EQ(frontend::nativeMethodsWithPolyfills().size(), 10u);
}

TEST_F(LibrarySymbols, ModuleMapLookups) {
  EXPECT_TRUE(stdlib().hasModule("System.Exceptions"));
  EXPECT_FALSE(stdlib().hasModule("Nowhere"));
  EXPECT_THROW(stdlib().getModuleRecord("Nowhere"), std::out_of_range);
  // An unknown module makes this lookup throw, while the OrNull form gives an empty pointer for
  // it, and likewise for an unknown class in a known module.
  EXPECT_THROW(stdlib().findSymbolByFqn("Nowhere.Thing"), std::out_of_range);
  EXPECT_FALSE(stdlib().findSymbolByFqnOrNull("Nowhere.Thing"));
  EXPECT_FALSE(stdlib().findSymbolByFqnOrNull("System.NoSuchClass"));
  EXPECT_EQ(stdlib().getModuleRecord("System").module->name, "System");
}

TEST_F(LibrarySymbols, RegisteredModulesAreSeenByLaterLookups) {
  auto made = linkAll({{"made.kelv", "module System.Made { class K { } }"}, {"main.kelv", "var v = 1;"}}, false);
  ASSERT_TRUE(made);
  // A dotted module is two nested declarations: the outer one is System, and its first statement
  // is the inner one, whose symbol is named System.Made.
  auto& outer = static_cast<parser::ModuleDeclaration&>(*made->program(0).body[0]);
  auto& inner = static_cast<parser::ModuleDeclaration&>(*outer.body[0]);
  ASSERT_EQ(inner.getSymbol()->name, "System.Made");
  // Counted before the call, since the library already has child modules under System and the test
  // can only expect one more.
  const auto children = stdlib().moduleMap().find("System")->childModules.size();
  stdlib().registerModule(inner);
  EXPECT_TRUE(stdlib().hasModule("System.Made"));
  EXPECT_EQ(stdlib().moduleMap().find("System")->childModules.size(), children + 1);
  EXPECT_EQ(stdlib().moduleMap().find("System")->childModules.back(), "System.Made");
}

TEST(ExceptionGetMessage, OnlyTheMethodOfExceptionItself) {
  auto linked = linkAll(
      {{"main.kelv", "import System;\nclass Mine : Exception { string getMessage() { return \"\"; } }\n"}}, true);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto exception = linked->stdlib->getExceptionClass();
  auto own = std::static_pointer_cast<MemberedSymbol>(exception)->memberScope->find("getMessage");
  ASSERT_TRUE(own);
  auto* library = parser::symbolNode<parser::FunctionDeclaration>(*own);
  EXPECT_TRUE(frontend::isExceptionGetMessageMethod(*library));
  // Statement 0 is the import, so {1, 0} is the first member of Mine. It is called getMessage too
  // and its class derives from Exception, but neither makes it the library's method.
  auto* mine = static_cast<parser::FunctionDeclaration*>(statementAt(linked->program(0), {1, 0}));
  EXPECT_FALSE(frontend::isExceptionGetMessageMethod(*mine));
}

}  // namespace
}  // namespace kelv::symbol_table::testing
