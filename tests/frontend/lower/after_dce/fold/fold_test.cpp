// Class folding after the first elimination, through the real pipeline: which base each class
// ends with, and which methods it was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/ast/queries.h"
#include "tests/frontend/dce/usage_support.h"

namespace kelv::frontend::testing {
namespace {

// "" when the class has no base class left.
std::string baseOf(const Compiled& compiled, const std::string& name) {
  auto* node = dynamic_cast<parser::ClassDeclaration*>(compiled.find(name));
  if (!node) return "<unknown class>";
  auto* cls = dynamic_cast<symbol_table::Struct*>(node->symbol.get());
  if (!cls) return "<no symbol>";
  return cls->hasBaseClass && cls->bases.front() ? cls->bases.front()->name : "";
}

// The methods linked into the class, in order; generated helpers (internal names) left out.
std::vector<std::string> linksOf(const Compiled& compiled, const std::string& name) {
  std::vector<std::string> links;
  auto* node = dynamic_cast<parser::ClassDeclaration*>(compiled.find(name));
  if (!node) return {"<unknown class>"};
  for (auto& member : node->body) {
    auto* link = dynamic_cast<parser::FunctionDeclarationLink*>(stripStatementModifiers(member.get()));
    if (!link || !link->declaration || !link->declaration->symbol) continue;
    const std::string& linked = link->declaration->symbol->name;
    if (linked.find('<') == std::string::npos) links.push_back(linked);
  }
  return links;
}

const char* const kChain = R"(import System;
class A {
  virtual string f() { return "A.f"; }
  string a() { return "a"; }
}
class B : A {
  override string f() { return "B.f"; }
  string b() { return "b"; }
}
class C : B {
  string c() { return "c"; }
}
)";

struct BaseCase {
  const char* what;
  std::string program;
  std::vector<std::pair<const char*, const char*>> bases;  // class, base left ("" none)
};

TEST(ClassFolding, BasesLeftAfterFolding) {
  const std::vector<BaseCase> cases = {
      {"no flows: every chain is folded up to the top",
       std::string(kChain) + "new C().c(); new B().b();\n",
       {{"C", ""}, {"B", ""}, {"A", ""}}},
      {"C used as A but never as B: B is folded, C derives from A",
       std::string(kChain) + "A x = new C(); x.f();\n",
       {{"C", "A"}, {"A", ""}}},
      {"C used as B: nothing above C is folded into it", std::string(kChain) + "B x = new C(); x.b();\n", {{"C", "B"}}},
      {"an instance test of an Object against A keeps C an A (and B goes)",
       std::string(kChain) + "Object o = new C(); if (o instanceof A) { }\n",
       {{"C", "A"}, {"A", "System.Object"}}},
      {"exception classes stop the walk",
       "import System;\nclass E1 : Exception { E1() { super(\"x\"); } }\nclass E2 : E1 { E2() { super(); } }\n"
       "try { throw new E2(); } catch (Exception e) { }\n",
       {{"E2", "E1"}, {"E1", "System.Exception"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto compiled = compileAndAnalyze({c.program}, true, true);
    ASSERT_EQ(compiled->errors, "");
    for (const auto& [cls, base] : c.bases) EXPECT_EQ(baseOf(*compiled, cls), base) << cls;
  }
}

TEST(ClassFolding, TheMostDerivedImplementationIsLinkedAndNothingOverridden) {
  auto compiled = compileAndAnalyze({std::string(kChain) + "new C().c(); new B().b();\n"}, true, true);
  ASSERT_EQ(compiled->errors, "");
  // A.f is overridden by B.f, which C received first; Object's toString comes last.
  EXPECT_EQ(linksOf(*compiled, "C"), (std::vector<std::string>{"B.f", "B.b", "A.a", "System.Object.toString"}));
  EXPECT_EQ(linksOf(*compiled, "B"), (std::vector<std::string>{"A.a", "System.Object.toString"}));
}

TEST(ClassFolding, MethodsUsedOnlyThroughTheSubclassDoNotReviveTheBase) {
  auto compiled = compileAndAnalyze({std::string(kChain) + "new C().b(); new C().a();\n"}, true, true);
  ASSERT_EQ(compiled->errors, "");
  EXPECT_EQ(compiled->used("C"), 1);
  EXPECT_EQ(compiled->used("B.b"), 1);
  EXPECT_EQ(compiled->used("A.a"), 1);
  EXPECT_EQ(compiled->used("B"), 0);
  EXPECT_EQ(compiled->used("A"), 0);
  // No live class has a base left.
  EXPECT_EQ(compiled->compiler->state().liveDerivedClassCount, 0u);
}

TEST(ClassFolding, AThisUsedAsAValueKeepsTheBase) {
  const std::string program = R"(import System;
class Base {
  bool isBase() { return this instanceof Base; }
}
class Sub : Base { }
new Sub().isBase();
)";
  auto compiled = compileAndAnalyze({program}, true, true);
  ASSERT_EQ(compiled->errors, "");
  EXPECT_EQ(baseOf(*compiled, "Sub"), "Base");
  EXPECT_EQ(compiled->used("Base"), 1);
}

// The folding pass finds live classes through declaration bodies alone when the analysis saw
// none elsewhere; a live class that lowering left in code is still folded.
TEST(ClassFolding, ALiveClassInsideCodeIsFoundAndFolded) {
  const std::string program = std::string(kChain) + "void host() { }\nhost();\nnew C().c();\n";
  auto compiled = compileAndAnalyze({program});
  ASSERT_EQ(compiled->errors, "");
  EXPECT_TRUE(compiled->compiler->state().liveClassesInDeclarationBodies);

  // Moves C from the program's body into host's body, as code.
  auto* cls = compiled->find("C");
  auto* host = dynamic_cast<parser::FunctionDeclaration*>(compiled->find("host"));
  ASSERT_NE(cls, nullptr);
  ASSERT_TRUE(host && host->body);
  parser::Program* main = nullptr;
  for (auto& candidate : compiled->compiler->getPrograms()) {
    for (auto& statement : candidate->body) {
      if (statement.get() == cls) main = candidate.get();
    }
  }
  ASSERT_NE(main, nullptr);
  for (auto it = main->body.begin(); it != main->body.end(); ++it) {
    if (it->get() != cls) continue;
    host->body->body.push_back(std::move(*it));
    main->body.erase(it);
    break;
  }
  cls->parent = host->body.get();

  compiled->compiler->runDce();
  EXPECT_FALSE(compiled->compiler->state().liveClassesInDeclarationBodies);
  ASSERT_EQ(compiled->compiler->state().isUsed(cls), true);
  ASSERT_TRUE(compiled->compiler->transformPhase2());
  EXPECT_EQ(baseOf(*compiled, "C"), "");
}

}  // namespace
}  // namespace kelv::frontend::testing
