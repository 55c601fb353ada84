/*
 * Checks how TypeCreator turns type nodes, declarations and symbols into KelvType values, and
 * which of those results stay stored on the node. The tests parse a short source through the
 * fixture, fetch a node or symbol by name, and compare the created type or its printed form. The
 * default parse has already bound and typed the type nodes, so some tests overwrite or clear those
 * annotations before calling TypeCreator again. Sources parsed with false skip that step and show
 * what happens when creation runs on an unprepared tree.
 */
#include <gtest/gtest.h>

#include <string>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/symbol_node.h"
#include "tests/frontend/type/type_support.h"

namespace kelv::frontend::testing {
namespace {

// Both lookups dereference what symbol() returns, and that is null for an unknown name, so the
// name must be declared in a source parsed earlier in the test.
class TypeCreatorTest : public TypeFixture {
 protected:
  // The type node of a variable's declaration.
  parser::Type& typeNodeOf(const std::string& variable) const {
    // A variable's symbol leads to its declarator, and the written type sits one level up on the
    // declaration. The casts are unchecked, so a class or function name must not be passed here.
    auto* declarator = parser::symbolNode(*symbol(variable));
    return *static_cast<parser::VariableDeclaration*>(declarator->parent)->type;
  }
  parser::Node& declarationOf(const std::string& name) const { return *parser::symbolNode(*symbol(name)); }
};

TEST_F(TypeCreatorTest, TypeNamesOfClassesGiveTheBoundSymbolsType) {
  parse("class Shape {} Shape bound; Shape unbound;");
  parser::Type& bound = typeNodeOf("bound");
  EXPECT_EQ(TypeCreator::create(bound), typeOf("Shape"));

  // The link step never bound this one: the error type, uncached, and no exception.
  parser::Type& unbound = typeNodeOf("unbound");
  // parse() bound and typed this node just like the first one, so both annotations are cleared to
  // bring it back to the unbound state.
  global_annotation::setSymbol(unbound, nullptr);
  global_annotation::setType(unbound, KelvType::noneType());
  KelvType result;
  EXPECT_NO_THROW(result = TypeCreator::create(unbound));
  EXPECT_EQ(result, KelvType::errorType());
  EXPECT_TRUE(global_annotation::getTypeOrNone(unbound).isNone());
  EXPECT_EQ(TypeCreator::primitiveTypeByName(static_cast<parser::IdentifierType&>(unbound)), KelvType::errorType());
}

TEST_F(TypeCreatorTest, ErroneousTypeNodesGiveTheErrorType) {
  // The binder does not run here, so it has neither typed the inner int nodes nor given Pair a
  // symbol; Pair is not even declared.
  auto& program = parse("int? n; Pair<int> p; void(...int a, ...string b) cb; int[] untyped;", false);
  (void)program;
  parser::Type& nullable = typeNodeOf("n");
  EXPECT_EQ(TypeCreator::create(nullable), KelvType::errorType());
  parser::Type& instantiation = typeNodeOf("p");
  EXPECT_EQ(TypeCreator::create(instantiation), KelvType::errorType());
  parser::Type& callback = typeNodeOf("cb");
  // Binding just the callback types its parameter nodes first. The error type then comes from the
  // two variadic parameters and not from untyped children.
  TypeNodeBinder binder;
  callback.accept(binder);
  EXPECT_EQ(TypeCreator::createForCallbackNode(static_cast<parser::CallbackType&>(callback)), KelvType::errorType());
  auto& array = static_cast<parser::ArrayType&>(typeNodeOf("untyped"));
  EXPECT_EQ(TypeCreator::createForArrayNode(array), KelvType::errorType());
  EXPECT_TRUE(global_annotation::getTypeOrNone(array).isNone());
}

TEST_F(TypeCreatorTest, CachedTypesStayButClassTypesAreRecomputed) {
  parse("class Shape {} class Pair<K, V> {} int number; Pair<int> one;");
  parser::Type& number = typeNodeOf("number");
  // A deliberately wrong type is planted on an int node. Getting string back proves that create()
  // used the stored type and did not look at the keyword again.
  global_annotation::setType(number, KelvType::stringType());
  EXPECT_EQ(TypeCreator::create(number), KelvType::stringType());

  auto& one = static_cast<parser::GenericInstantiationType&>(typeNodeOf("one"));
  // Shape is planted on a Pair<int> node. Unlike the int above, the wrong type must be replaced,
  // both in the result and on the node.
  global_annotation::setType(one, typeOf("Shape"));
  const KelvType recomputed = TypeCreator::createForGenericInstantiationNode(one);
  // One written argument gives one argument, whatever the class declares.
  EXPECT_EQ(recomputed.toString(), "Pair<int>");
  EXPECT_EQ(global_annotation::getTypeOrNone(one), recomputed);
  EXPECT_EQ(TypeCreator::typeOfStruct(symbol("Pair")).getTypeObject(),
            TypeCreator::typeOfStruct(symbol("Pair")).getTypeObject());
}

TEST_F(TypeCreatorTest, ArrayVarianceOnlyForClassElements) {
  parse("class Shape {} ascend Shape[] shapes; ascend int[] numbers;");
  EXPECT_EQ(typeOf("shapes").getArrayVariance(), AscendVariance);
  EXPECT_EQ(typeOf("shapes").toString(), "ascend Shape[]");
  // The source says ascend for int[] too, but the variance is dropped because int is not a class.
  EXPECT_EQ(typeOf("numbers").getArrayVariance(), NoVariance);
}

TEST_F(TypeCreatorTest, FunctionsAndParameters) {
  parse(R"(
class K { K(int a, ...string more) {} }
void f(int x, ...int rest) {}
void twice(...int a, ...int b) {}
void untypedParameter(p) {}
T id<T>(T value) { return value; }
)");
  EXPECT_EQ(typeOf("f").toString(), "void(int x, ...int rest)");
  // The index counts from zero: x is 0, so rest is 1.
  EXPECT_EQ(typeOf("f").getVariadicParameterIndex(), 1u);
  // The symbol of a variadic parameter is the array; the callable lists the element.
  auto& f = static_cast<parser::FunctionDeclaration&>(declarationOf("f"));
  auto restSymbol = getParameterSymbol(f.params[1].get());
  EXPECT_EQ(TypeCreator::typeOfSymbol(*restSymbol).toString(), "int[]");
  // A second variadic parameter makes the whole function type an error, while a parameter without
  // a type is accepted and listed as external.
  EXPECT_EQ(typeOf("twice"), KelvType::errorType());
  EXPECT_EQ(typeOf("untypedParameter").toString(), "void(external p)");
  EXPECT_TRUE(typeOf("id").isGenericWithoutArguments());

  // The constructor is the sole member of K, hence body[0]; the casts are unchecked, so a member
  // added before it would break this.
  auto& constructor =
      static_cast<parser::ConstructorDeclaration&>(*static_cast<parser::ClassDeclaration&>(declarationOf("K")).body[0]);
  const KelvType constructorType = TypeCreator::getConstructorType(constructor);
  EXPECT_EQ(constructorType.toString(), "K(int a, ...string more)");
  EXPECT_EQ(global_annotation::getTypeOrNone(constructor), constructorType);
}

TEST_F(TypeCreatorTest, FunctionWithUntypedReturnIsTheErrorType) {
  parse("int f(int x) { return x; }", false);
  EXPECT_EQ(TypeCreator::getFunctionType(declarationOf("f")), KelvType::errorType());
  // The unbound return type makes the function an error. Unlike the array and identifier nodes
  // above, the function declaration does keep the error type.
  EXPECT_EQ(global_annotation::getTypeOrNone(declarationOf("f")), KelvType::errorType());
}

TEST_F(TypeCreatorTest, SymbolKinds) {
  parse("module M { } class Shape {} interface I {} enum Color : byte { Red } label: while (true) { break label; }");
  EXPECT_EQ(typeOf("M"), KelvType::moduleType());
  EXPECT_TRUE(typeOf("I").isInterfaceType());
  EXPECT_FALSE(typeOf("Shape").isInterfaceType());
  EXPECT_EQ(typeOf("Color").getEnumUnderlyingType(), KelvType::byteType());
  // An enum member has the type of its enum, not the underlying byte.
  EXPECT_EQ(typeOf("Color.Red"), typeOf("Color"));
}

// `auto x = x;` reads x before its type is deduced: the read is reported and nothing is
// cached, so the deduced type can still be stored.
TEST_F(TypeCreatorTest, AutoVariableReadInItsOwnInitializer) {
  parse("auto x = x;");
  auto x = symbol("x");
  auto& declarator = *parser::symbolNode<parser::VariableDeclarator>(*x);
  auto& read = static_cast<parser::Identifier&>(*declarator.init);

  EXPECT_TRUE(TypeCreator::isUndeducedAuto(*x));
  EXPECT_EQ(TypeCreator::typeOfSymbol(*x), KelvType::errorType());
  EXPECT_TRUE(global_annotation::getTypeOrNone(declarator).isNone());

  // typeOfSymbol gave the error type without a reporter. This call also takes the reading
  // identifier and a reporter, and has to leave exactly one error there.
  common::ErrorReporter diagnostics;
  EXPECT_EQ(TypeCreator::typeOfReferencedSymbol(*x, read, diagnostics), KelvType::errorType());
  ASSERT_EQ(diagnostics.errors.size(), 1u);
  EXPECT_EQ(diagnostics.errors[0].code, 1u);
  EXPECT_EQ(diagnostics.errors[0].message, "`x' has not been declared");

  // Storing a type ends the undeduced state. The same read now gives int, and the error count
  // stays at 1 because nothing new is reported.
  global_annotation::setType(declarator, KelvType::intType());
  EXPECT_FALSE(TypeCreator::isUndeducedAuto(*x));
  EXPECT_EQ(TypeCreator::typeOfReferencedSymbol(*x, read, diagnostics), KelvType::intType());
  EXPECT_EQ(diagnostics.errors.size(), 1u);
}

}  // namespace
}  // namespace kelv::frontend::testing
