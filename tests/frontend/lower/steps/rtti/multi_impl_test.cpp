/*
 * Checks how a call through a generic interface reaches the right method when one class implements
 * that interface for several type arguments. The test records the override links by hand and
 * registers the interface, then runs the RTTI inserter, the code generator and a flush, in this
 * order. After that the interface has an extra dispatch method that takes a type descriptor,
 * implementing classes choose by that descriptor, and generic callers pass their own.
 */
#include "frontend/lower/steps/rtti/multi_impl_interface_code_generator.h"

#include <gtest/gtest.h>

#include "frontend/dce/multi_impl_interface_info.h"
#include "frontend/lower/steps/rtti/rtti_inserter.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/steps/rtti/rtti_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Keeps the order of the body, which the test relies on: written methods keep their indexes and a
// generated one follows them. The cast to a reference throws if the declaration is no Structure.
std::vector<parser::FunctionDeclaration*> methodsOf(parser::Node& declaration) {
  std::vector<parser::FunctionDeclaration*> result;
  for (auto& member : dynamic_cast<parser::Structure&>(declaration).body) {
    parser::Node* node = stripStatementModifiers(member.get());
    if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(node)) result.push_back(function);
  }
  return result;
}

// What the inheritance checks record: each class method implements the interface method,
// under the instantiation given.
void implement(parser::FunctionDeclaration& method, parser::FunctionDeclaration& interfaceMethod,
               const KelvType& instantiation) {
  // The link is recorded from both ends. The instantiation is what tells two methods with the same
  // parent apart: both `show` methods of Both point at one interface method, one under
  // Printer<int>, the other under Printer<string>.
  global_annotation::addParentMethod(method, interfaceMethod.symbol);
  global_annotation::addOverrideLink(interfaceMethod, method.symbol.get());
  global_annotation::setFunctionType(method, instantiation);
}

TEST(MultiImplementation, DispatchByTheRunTimeTypeArgument) {
  auto run = rttiRun(
      "interface Printer<T> { string show(T value); }\n"
      "class Both : Printer<int>, Printer<string> {\n"
      "  string show(int value) { return 'int'; }\n"
      "  string show(string value) { return value; }\n"
      "}\n"
      "class Once : Printer<bool> {\n"
      "  string show(bool value) { return 'bool'; }\n"
      "}\n"
      "string showWith<T>(Printer<T> p, T v) { return p.show(v); }\n"
      "string direct(Printer<int> p) { return p.show(1); }\n");
  ASSERT_TRUE(run);
  auto* printer = declarationNamed(run->main(), "Printer");
  auto* both = declarationNamed(run->main(), "Both");
  auto* once = declarationNamed(run->main(), "Once");
  ASSERT_TRUE(printer && both && once);
  parser::FunctionDeclaration* show = methodsOf(*printer).front();
  SymbolPtr printerSymbol = dynamic_cast<parser::Symboled&>(*printer).symbol;
  auto printerOf = [&](const KelvType& argument) {
    return TypeCreator::instantiateStruct(printerSymbol, argument, NoVariance);
  };
  implement(*methodsOf(*both)[0], *show, printerOf(KelvType::intType()));
  implement(*methodsOf(*both)[1], *show, printerOf(KelvType::stringType()));
  implement(*methodsOf(*once)[0], *show, printerOf(KelvType::boolType()));
  MultiImplInterfaceInfo info;
  info.addMultiImplInterface(printer);

  // The inserter goes first because it gives showWith the hidden descriptor parameter that the
  // generator then passes on in the call.
  createRttiInserter(run->lowering->stdlib(), *run->rtti)->run(run->lowering->programs());
  createMultiImplInterfaceCodeGenerator(run->lowering->stdlib(), *run->lowering->typeUtils, info, run->helper(),
                                        *run->rtti)
      ->run(run->lowering->programs());
  run->rtti->flush();

  // One dispatch method on the interface, with one descriptor parameter per generic parameter.
  auto printerMethods = methodsOf(*printer);
  ASSERT_EQ(printerMethods.size(), 2u);
  parser::FunctionDeclaration* dispatch = printerMethods[1];
  // The value, and one descriptor for the single parameter T.
  EXPECT_EQ(dispatch->params.size(), 2u);
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(dispatch));

  // Both tests its descriptor parameter in member order; Once forwards without a test.
  auto bothMethods = methodsOf(*both);
  ASSERT_EQ(bothMethods.size(), 3u);
  // Given the descriptor of string, the first comparison fails and the nested one returns. Both
  // calls print alike, so the order of the tests is checked below by the descriptors they compare
  // with.
  EXPECT_EQ(shape(bothMethods[2]->body.get()),
            "{ if (# == #) { return this.show(#); } else { if (# == #) { return this.show(#); } } }");
  EXPECT_FALSE(info.isMultiImplInterfaceMethod(bothMethods[2]));
  auto tests = ofKind(*bothMethods[2], NodeKind::BinaryExpression);
  ASSERT_EQ(tests.size(), 2u);
  // Closed types need no enclosing function to supply a descriptor, so an empty stack is enough.
  EnclosingFunctionStack none(nullptr);
  auto descriptorOf = [&](const KelvType& type) {
    // Asking again for a closed type yields the variable made earlier, which is why comparing
    // symbols identifies the type tested.
    return global_annotation::getSymbol(*run->rtti->createTypeDescriptor(type, run->main().scope, none));
  };
  EXPECT_EQ(global_annotation::getSymbol(*static_cast<parser::BinaryExpression*>(tests[0])->right),
            descriptorOf(KelvType::intType()));
  EXPECT_EQ(global_annotation::getSymbol(*static_cast<parser::BinaryExpression*>(tests[1])->right),
            descriptorOf(KelvType::stringType()));
  auto onceMethods = methodsOf(*once);
  // With a single implementation there is nothing to choose between.
  ASSERT_EQ(onceMethods.size(), 2u);
  EXPECT_EQ(shape(onceMethods[1]->body.get()), "{ return this.show(#); }");

  // Generic code passes the descriptor of its type argument; closed code calls directly.
  auto* showWith = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "showWith"));
  auto calls = ofKind(*showWith, NodeKind::CallExpression);
  ASSERT_EQ(calls.size(), 1u);
  auto* call = static_cast<parser::CallExpression*>(calls.front());
  EXPECT_EQ(shape(call), "p.#(v, #)");
  EXPECT_EQ(global_annotation::getSymbol(*call->callee), dispatch->symbol);
  // The first parameter of showWith is now the descriptor of T, ahead of `p`. Called with T as
  // int, it leads Both into its first branch.
  EXPECT_EQ(global_annotation::getSymbol(*call->arguments[1]), getParameterSymbol(showWith->params[0].get()));
  auto* direct = declarationNamed(run->main(), "direct");
  EXPECT_EQ(shape(ofKind(*direct, NodeKind::CallExpression).front()), "p.show(1)");
}

}  // namespace
}  // namespace kelv::frontend::testing
