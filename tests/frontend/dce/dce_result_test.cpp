// The usage result and the dictionary flow classes on their own, and the analysis object
// without a main program.
#include <gtest/gtest.h>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/dce/dce.h"
#include "frontend/dce/multi_impl_interface_info.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/node_creator.h"
#include "parser/ast/nodes.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

// A bare class with no declaration node and a scope that has no parent. Each call gives a new
// object, and type classes are asked for by pointer, so the name plays no part in telling two of
// these apart.
std::shared_ptr<symbol_table::Class> makeClass(const std::string& name) {
  auto cls = std::make_shared<symbol_table::Class>(
      nullptr, std::make_shared<symbol_table::Scope>(std::weak_ptr<symbol_table::Scope>(), name, true));
  cls->name = name;
  return cls;
}

KelvType typeOf(const std::shared_ptr<symbol_table::Class>& cls) { return TypeCreator::makeStructType(cls, nullptr); }

TEST(DceResult, TypeClassesFormOnlyThroughFlows) {
  auto a = makeClass("A");
  auto b = makeClass("B");
  auto c = makeClass("C");
  DceResult result;
  // Classes that no flow has mentioned are not in the same type class.
  EXPECT_FALSE(result.sameTypeClass(a.get(), b.get()));
  result.uniteTypes(typeOf(a), typeOf(b));
  EXPECT_TRUE(result.sameTypeClass(a.get(), b.get()));
  EXPECT_FALSE(result.sameTypeClass(a.get(), c.get()));
  // An optional type has the identity of its inner class.
  result.uniteTypes(TypeCreator::makeNullable(typeOf(c)), typeOf(b));
  // No flow joins A and C directly; they meet through B, as A was united with B and then C with B.
  EXPECT_TRUE(result.sameTypeClass(a.get(), c.get()));

  result.reset();
  EXPECT_FALSE(result.sameTypeClass(a.get(), b.get()));
  // C is the first type of the first flow after the reset, so it takes index 0.
  result.uniteTypes(typeOf(c), typeOf(a));
  EXPECT_EQ(result.typeClasses.indexOf.at(c.get()), 0u);  // numbered afresh after a reset
}

TEST(DceResult, UsedConstructorIsTheFirstUsedOverloadInListOrder) {
  auto members = std::make_shared<symbol_table::Scope>(std::weak_ptr<symbol_table::Scope>(), "K", true);
  auto cls = std::make_shared<symbol_table::Class>(nullptr, members);
  auto first = std::make_unique<parser::ConstructorDeclaration>();
  auto second = std::make_unique<parser::ConstructorDeclaration>();
  // Constructors are looked up as the overload group stored under `<this>` in the class's scope.
  // The symbols get raw pointers, and the declarations stay owned by the test.
  auto group = std::make_shared<symbol_table::Overloaded>("K.<this>");
  group->overloads.insert(std::make_shared<symbol_table::Symbol>(symbol_table::Entity, first.get()));
  group->overloads.insert(std::make_shared<symbol_table::Symbol>(symbol_table::Entity, second.get()));
  members->add("<this>", group);

  DceResult result;
  EXPECT_EQ(result.usedConstructor(*cls), nullptr);
  // The second overload is marked first on purpose: it is the answer while it is the only used
  // one, but gives way once the first is marked too. The order of marking doesn't matter.
  result.usedNodes.insert(second.get());
  EXPECT_EQ(result.usedConstructor(*cls), second.get());
  result.usedNodes.insert(first.get());
  EXPECT_EQ(result.usedConstructor(*cls), first.get());
  // A class whose scope has no `<this>` entry gives null, like one whose constructors are all
  // unused.
  EXPECT_EQ(result.usedConstructor(*makeClass("NoConstructor")), nullptr);
}

TEST(TypeUnifier, WithoutTheLibraryNoDictionaryIsApart) {
  ModuleMap modules;
  StdlibSymbols stdlib(modules, false);
  TypeUnifier unifier(&stdlib);
  // The class only bears the dictionary's name. With an empty module map there is no library class
  // for it to match, so it isn't held apart.
  EXPECT_FALSE(unifier.isApartFromObject(typeOf(makeClass("System.Dictionary"))));
}

TEST(Dce, WithoutAMainProgramNothingChanges) {
  ModuleMap modules;
  StdlibSymbols stdlib(modules, false);
  ModifiersResolver modifiers;
  std::vector<symbol_table::Symbol*> staticConstructors;
  common::ErrorReporter diagnostics;
  auto dce = Dce::create(stdlib, modifiers, staticConstructors, diagnostics);
  Programs programs;

  DceResult state;
  int marker = 0;
  // The address of an int stands in for a node. It serves only as a key in the set and must never
  // be dereferenced.
  state.usedNodes.insert(reinterpret_cast<const parser::Node*>(&marker));
  state.liveDerivedClassCount = 3;
  dce->analyze(nullptr, programs, state);
  // The entry and the count put in beforehand are both still there, so a null main program leaves
  // the result alone and doesn't even reset it.
  EXPECT_EQ(state.usedNodes.size(), 1u);
  EXPECT_EQ(state.liveDerivedClassCount, 3u);

  Dce::RunResult run = dce->run(nullptr, programs);
  // Even without a main program the run hands back an info object, so a caller can take it without
  // testing for null.
  ASSERT_NE(run.multiImplInfo, nullptr);
  auto info = run.takeMultiImplInterfaceInfo();
  ASSERT_NE(info, nullptr);
  // Taking the info moves it out of the result, so it can be taken once.
  EXPECT_EQ(run.multiImplInfo, nullptr);
  EXPECT_TRUE(diagnostics.warnings.empty());
}

}  // namespace
}  // namespace kelv::frontend
