/*
 * Builds small syntax trees by hand and compares the exact texts that the mangler and the type
 * printer give for them. The same shapes go through both, so the expected strings show where the
 * two differ: mangled names leave parameter names out, while printed signatures may carry them.
 * Later tests follow parent links upward from a name, so those trees must stay owned for as long
 * as raw pointers into them are used. Expectations are whole strings, so a change of one separator
 * fails here.
 */
#include <gtest/gtest.h>

#include "parser/ast/mangler.h"
#include "parser/ast/operators.h"
#include "parser/ast/type_printer.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;
using frontend::mangleFunctionDeclaration;
using frontend::mangleType;

// Foo<string, int[]>?
std::unique_ptr<Type> nullableInstantiation() {
  auto array = creator().createArrayType(typeNamed("int", true), 1, Variance::None);
  auto instantiation = creator().createGenericInstantiationType(
      typeNamed("Foo"), listOf<Type>(typeNamed("string", true), std::move(array)), {Variance::None, Variance::None});
  return creator().createNullableType(std::move(instantiation));
}

// void(int, ...string) with optional parameter names.
std::unique_ptr<CallbackType> callback(bool withNames) {
  // The list stays empty without names, which the printer must accept although there are two
  // parameter types. The 1 passed further down marks the second parameter, the string, as
  // variadic.
  OwnedList<Identifier> names;
  if (withNames) {
    names.push_back(id("a", false));
    names.push_back(id("rest", false));
  }
  return creator().createCallbackType(typeNamed("void", true),
                                      listOf<Type>(typeNamed("int", true), typeNamed("string", true)), std::move(names),
                                      1, nullptr);
}

std::unique_ptr<FunctionDeclaration> addFunction() {
  return creator().createFunctionDeclaration(
      typeNamed("int", true), id("add", false),
      listOf<Parameter>(param(typeNamed("int", true), "a"), param(typeNamed("string", true), "rest", true)), nullptr,
      nullptr);
}

TEST(ManglerTest, WorkedExamples) {
  EXPECT_EQ(mangleType(*typeNamed("unsigned int", true)), "unsigned_int");
  // Reads from the inside out: int[] becomes int_1AR, the base and arguments are enclosed as
  // CB_Foo_string_int_1AR_CE, and the nullable wrapper adds _NL at the end.
  EXPECT_EQ(mangleType(*nullableInstantiation()), "CB_Foo_string_int_1AR_CE_NL");
  // The names a and rest are present in the tree but absent from the text. The variadic mark is V_
  // here, while in a function's parameter list it joins the type directly, as in Vstring.
  EXPECT_EQ(mangleType(*callback(true)), "void_GAB_int_V_string_GAE");
  EXPECT_EQ(mangleFunctionDeclaration(*addFunction()), "int_add_PB_int_Vstring_PE");
  OwnedList<Parameter> none;
  // With a null return type nothing stands before the first underscore, and an empty parameter
  // list still writes both PB and PE.
  EXPECT_EQ(frontend::mangleFunctionName("f", nullptr, none), "_f_PB_PE");
}

TEST(ManglerTest, WrittenFormsDecide) {
  EXPECT_EQ(mangleType(*typeNamed("<this>")), "a");
  // The mangler writes the number of dimensions once, as 2AR, where the printer repeats the
  // brackets for each dimension.
  EXPECT_EQ(mangleType(*creator().createArrayType(typeNamed("int", true), 2, Variance::None)), "int_2AR");
  EXPECT_EQ(mangleType(*creator().createExistentType(typeNamed("T"))), "T_EX");
  auto member = creator().createMemberedType(typeNamed("Foo"), creator().createIdentifierType("Bar", false, true));
  EXPECT_EQ(mangleType(*member), "Foo_Bar");

  auto finalParameter = creator().createParameterModifier(FinalModifier, param(typeNamed("int", true), "x"));
  EXPECT_EQ(frontend::mangleParameter(*finalParameter), "final_int");

  auto renamed = addFunction();
  // The list holds the base Parameter, so the cast is needed to reach the name. Two declarations
  // that differ only in a parameter name must mangle alike.
  static_cast<FormalParameter&>(*renamed->params[0]).name->name = "other";
  EXPECT_EQ(mangleFunctionDeclaration(*renamed), mangleFunctionDeclaration(*addFunction()));
}

TEST(TypePrinterTest, TypeTexts) {
  EXPECT_EQ(typeToString(*creator().createArrayType(typeNamed("int", true), 2, Variance::None)), "int[][]");
  auto pair = creator().createGenericInstantiationType(typeNamed("Foo"), listOf<Type>(typeNamed("A"), typeNamed("B")),
                                                       {Variance::None, Variance::None});
  EXPECT_EQ(typeToString(*creator().createNullableType(std::move(pair))), "Foo<A,B>?");
  EXPECT_EQ(typeToString(*callback(true)), "void(int a, ...string rest)");
  EXPECT_EQ(typeToString(*callback(false)), "void(int, ...string)");

  auto indexed = callback(false);
  // The single index still says 1 (string), while the list says 0 (int), so the text shows which
  // of the two was consulted.
  indexed->variadicIndexes = std::make_unique<std::vector<std::uint64_t>>(std::vector<std::uint64_t>{0});
  EXPECT_EQ(typeToString(*indexed), "void(...int, string)") << "the index list wins over the single index";

  auto member = creator().createMemberedType(typeNamed("A"), creator().createIdentifierType("B", false, true));
  EXPECT_EQ(typeToString(*creator().createExistentType(std::move(member))), "A.B+");
}

TEST(TypePrinterTest, SignatureTexts) {
  EXPECT_EQ(frontend::functionSignatureText(*addFunction()), "int add(int a, ...string rest)");

  auto modified = creator().createParameterModifier(FinalModifier, param(typeNamed("int", true), "x"));
  // On its own the parameter gives just its type; inside signatureText the same parameter also
  // shows its name. The final modifier appears in neither text.
  EXPECT_EQ(frontend::parameterText(*modified), "int");
  // The move leaves modified null, so the check of parameterText has to come before it.
  auto params = listOf<Parameter>(std::move(modified));
  EXPECT_EQ(frontend::signatureText("", typeNamed("void", true).get(), params), "void(int x)");

  auto constructor = creator().createConstructorDeclaration(listOf<Parameter>(param(typeNamed("int", true), "n")),
                                                            creator().createBlockStatement({}));
  // Taken before the move below. The node stays at its address once the class owns it, and the
  // Point in the expected text is the name of that class.
  ConstructorDeclaration* inner = constructor.get();
  auto klass =
      creator().createClassDeclaration(id("Point", false), listOf<Statement>(std::move(constructor)), {}, nullptr);
  EXPECT_EQ(frontend::constructorSignatureText(*inner), "Point(int)")
      << "types only: names do not tell overloads apart";

  auto anonymous = creator().createFunctionExpression(typeNamed("void", true), nullptr, {}, nullptr);
  EXPECT_EQ(frontend::functionExpressionSignatureText(*anonymous), "void()");
}

TEST(TypePrinterTest, BaseIdentifiersAndDottedNames) {
  auto instantiation =
      creator().createGenericInstantiationType(typeNamed("List"), listOf<Type>(typeNamed("T")), {Variance::None});
  IdentifierType* list = static_cast<IdentifierType*>(instantiation->base.get());
  // Compares addresses: the answer is the tree's own base node, not an equal copy.
  EXPECT_EQ(baseIdentifierType(*instantiation), list);
  EXPECT_EQ(baseIdentifierType(*creator().createArrayType(typeNamed("a"), 1, 0)), nullptr);

  // a.b.c written as a member type: the walk starts at the leftmost name.
  auto ab = creator().createMemberedType(typeNamed("a"), creator().createIdentifierType("b", false, true));
  // Moving ab only hands over ownership, so this pointer stays valid inside abc.
  IdentifierType* leftmost = static_cast<IdentifierType*>(ab->base.get());
  auto abc = creator().createMemberedType(std::move(ab), creator().createIdentifierType("c", false, true));
  EXPECT_EQ(baseIdentifierType(*abc), nullptr);
  // Going up from a, each enclosing member type adds its name: a, then a.b, then a.b.c.
  EXPECT_EQ(frontend::qualifiedMemberedTypeName(*leftmost), "a.b.c");

  auto chain =
      creator().createMemberExpression(0, creator().createMemberExpression(0, id("x"), id("y", false)), id("z", false));
  // The object of chain is x.y, and the object of that is x, the innermost name from which the
  // walk goes up.
  Identifier& x = static_cast<Identifier&>(*static_cast<MemberExpression&>(*chain->object).object);
  EXPECT_EQ(frontend::qualifiedTypeNameOfType(x), "x.y.z");

  // Kind 2 is a computed access, o[k]. Its key is no part of a dotted name, so the walk stops at
  // o.
  auto computed = creator().createMemberExpression(2, id("o"), id("k"));
  EXPECT_EQ(frontend::qualifiedTypeNameOfType(static_cast<Identifier&>(*computed->object)), "o");
}

}  // namespace
}  // namespace kelv::parser
