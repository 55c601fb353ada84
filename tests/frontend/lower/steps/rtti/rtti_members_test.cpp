// Static methods of generic classes and the members through which classes tell the interfaces
// they implement.
#include <gtest/gtest.h>

#include "frontend/lower/steps/rtti/rtti_inserter.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/steps/rtti/rtti_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Yields the statement's text only when there is exactly one return. Two returns give "<2
// returns>" and a null function "<no function>", so a failed lookup shows up in the assertion
// message instead of crashing.
std::string returnOf(parser::Node* function) {
  if (!function) return "<no function>";
  auto returns = ofKind(*function, NodeKind::ReturnStatement);
  return returns.size() == 1 ? shape(returns.front()) : "<" + std::to_string(returns.size()) + " returns>";
}

// The fields, constructors left out.
std::vector<parser::Node*> fieldsOf(parser::Node& declaration) {
  std::vector<parser::Node*> result;
  // The reference cast throws std::bad_cast when the declaration is not a Structure. The collected
  // pointers still belong to its body.
  for (auto& member : dynamic_cast<parser::Structure&>(declaration).body) {
    // Modifiers are stripped for the test only; the member is kept with them, and shape sees
    // through them later.
    if (stripStatementModifiers(member.get())->nodeKind() == NodeKind::VariableStatement)
      result.push_back(member.get());
  }
  return result;
}

// Keeps declaration order, so comparing the result also checks the order in which fields were
// added.
std::vector<std::string> membersOf(parser::Node& declaration) {
  std::vector<std::string> result;
  for (auto* member : fieldsOf(declaration)) result.push_back(shape(member));
  return result;
}

TEST(StaticMethods, GetTheClassDescriptorsFromTheCallSite) {
  auto run = rttiRun(
      "class C<T> {\n"
      "  static int m() { return 1; }\n"
      "  static int fromStatic() { return m(); }\n"
      "  int fromMethod() { return m(); }\n"
      "}\n"
      "int outside() { return C<int>.m(); }\n");
  ASSERT_TRUE(run);
  createRttiInserter(run->lowering->stdlib(), *run->rtti)->run(run->lowering->programs());
  // The tree is inspected only after both run and flush.
  run->rtti->flush();
  auto* m = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "C.m"));
  ASSERT_TRUE(m);
  // The source declares m without parameters, so the single one is the hidden descriptor
  // parameter.
  EXPECT_EQ(m->params.size(), 1u);
  // From another static method: its own hidden parameter; from an instance method: the field.
  auto* fromStatic = static_cast<parser::FunctionDeclaration*>(declarationNamed(run->main(), "C.fromStatic"));
  EXPECT_EQ(returnOf(fromStatic), "return m(#);");
  auto* call = static_cast<parser::CallExpression*>(ofKind(*fromStatic, NodeKind::CallExpression).front());
  // The text "m(#)" fits any compiler-made name; comparing symbols proves that the argument is
  // fromStatic's own parameter.
  EXPECT_EQ(global_annotation::getSymbol(*call->arguments[0]), getParameterSymbol(fromStatic->params[0].get()));
  EXPECT_EQ(returnOf(declarationNamed(run->main(), "C.fromMethod")), "return m(this.#);");
  auto* outside = declarationNamed(run->main(), "outside");
  auto* outer = static_cast<parser::CallExpression*>(ofKind(*outside, NodeKind::CallExpression).front());
  ASSERT_EQ(outer->arguments.size(), 1u);
  // No function encloses this request. The check holds because asking again for the descriptor of
  // int leads to the same symbol that the call site was given.
  EnclosingFunctionStack none(nullptr);
  EXPECT_EQ(
      global_annotation::getSymbol(*outer->arguments[0]),
      global_annotation::getSymbol(*run->rtti->createTypeDescriptor(KelvType::intType(), run->main().scope, none)));
}

TEST(InterfaceMembers, MarksAndTypeArgumentsOfImplementedInterfaces) {
  auto run = rttiRun(
      "interface J { }\n"
      "interface I<T> { }\n"
      "class Closed : I<int>, J { }\n"
      "class Open<U> : I<U> {\n"
      "  Open() { }\n"
      "}\n"
      "class Sub : Closed { }\n");
  ASSERT_TRUE(run);
  for (const char* name : {"Closed", "Open", "Sub"}) {
    auto* declaration = declarationNamed(run->main(), name);
    ASSERT_TRUE(declaration);
    // Members are requested before the inserter runs. Sub is asked as well, so its empty result
    // below is an answer and not a skipped request.
    run->rtti->addInterfaceMembers(*dynamic_cast<parser::Symboled&>(*declaration).symbol);
  }
  createRttiInserter(run->lowering->stdlib(), *run->rtti)->run(run->lowering->programs());
  run->rtti->flush();

  // Gives the declaration recorded on a member's declarator, which for a class member is the
  // interface field it implements, or null when the member has no declarator.
  auto standsFor = [](parser::Node& member) {
    auto declarators = ofKind(member, NodeKind::VariableDeclarator);
    return declarators.empty() ? nullptr : global_annotation::getDeclarationInfo(*declarators.front());
  };
  auto* closed = declarationNamed(run->main(), "Closed");
  auto* interfaceI = declarationNamed(run->main(), "I");
  auto* interfaceJ = declarationNamed(run->main(), "J");
  // I's field holds the descriptor of int; J's marker is true.
  EXPECT_EQ(membersOf(*closed), (std::vector<std::string>{"var # = #;", "var # = true;"}));
  auto closedBody = fieldsOf(*closed);
  auto fieldOfI = fieldsOf(*interfaceI);
  auto markerOfJ = fieldsOf(*interfaceJ);
  ASSERT_EQ(fieldOfI.size(), 1u);
  ASSERT_EQ(markerOfJ.size(), 1u);
  auto symbolOf = [](parser::Node& member) {
    return static_cast<parser::VariableDeclarator*>(ofKind(member, NodeKind::VariableDeclarator).front())->symbol;
  };
  // Both fields print as "#", so only this link tells them apart: the first leads to I's field,
  // the second to J's, in the order the class lists them.
  EXPECT_EQ(standsFor(*closedBody[0]), symbolOf(*fieldOfI[0]));
  EXPECT_EQ(standsFor(*closedBody[1]), symbolOf(*markerOfJ[0]));

  // A generic class sets the member from its constructor's hidden parameter.
  auto* open = declarationNamed(run->main(), "Open");
  auto* constructor = static_cast<parser::ConstructorDeclaration*>(declarationNamed(run->main(), "Open.<this>"));
  ASSERT_TRUE(constructor);
  // The source constructor is empty, so all three statements are generated. The third assembles
  // the type's name at run time around the argument's own name, in the pattern Open<...>.
  EXPECT_EQ(shape(constructor->body.get()), "{ this.# = #; this.# = #; this.$1 = 'Open' + '<' + #.$3 + '>'; }");
  bool standsForI = false;
  for (auto* member : fieldsOf(*open)) {
    if (standsFor(*member) == symbolOf(*fieldOfI[0])) standsForI = true;
  }
  EXPECT_TRUE(standsForI);
  // Interfaces reached through a base class are the base's business.
  EXPECT_TRUE(membersOf(*declarationNamed(run->main(), "Sub")).empty());
}

}  // namespace
}  // namespace kelv::frontend::testing
