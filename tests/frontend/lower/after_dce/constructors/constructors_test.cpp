// Overloaded constructors become init functions taking `self`; field initializers move into the
// constructor or into the init functions that do not delegate to another one.
#include <gtest/gtest.h>

#include "frontend/lower/after_dce/constructors/fields_initialization_inserter.h"
#include "frontend/lower/after_dce/constructors/overload_constructors_transformer.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "parser/ast/annotations.h"
#include "parser/ast/queries.h"
#include "tests/frontend/lower/after_dce/constructors/constructors_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Keeps what the two lowering steps share: the tree in run, the set of used nodes, and the record
// of init functions per class. They stay together after lowering, so a test can change the tree by
// hand and run the field step later on the same state.
struct Lowered {
  std::unique_ptr<LoweringRun> run;
  DceResult usage;
  std::unique_ptr<ConstructorStatementRecord> record;

  parser::ClassDeclaration& classNamed(const std::string& name) {
    return *static_cast<parser::ClassDeclaration*>(declarationNamed(run->main(), name));
  }
  // Overloads share the class's name, so the number of parameters picks one, and the first match
  // wins. A constructor that the lowering replaced is marked unused but still stands in the tree,
  // so it is found here too.
  parser::ConstructorDeclaration& constructor(const std::string& className, std::size_t parameters) {
    for (auto* node : ofKind(classNamed(className), NodeKind::ConstructorDeclaration)) {
      auto* ctor = static_cast<parser::ConstructorDeclaration*>(node);
      if (ctor->params.size() == parameters) return *ctor;
    }
    throw std::runtime_error("no such constructor");
  }
  const std::vector<parser::FunctionDeclaration*>& initFunctions(const std::string& className) {
    return initFunctionsOf(*record, classNamed(className));
  }
  // Fields are variable declarations as well, so they are left out. The text is normalized once
  // for all declarations together, which lets the numbering of internal names run on from one to
  // the next.
  std::string mainText() {
    std::string result;
    for (auto* node : ofKind(run->main(), NodeKind::VariableDeclaration)) {
      auto* declaration = static_cast<parser::VariableDeclaration*>(node);
      if (frontend::isFieldDeclarator(declaration->declarations.front().get())) continue;
      result += text(declaration) + "\n";
    }
    return normalized(result);
  }
};

// Runs the overload-constructors lowering (when asked) and then the field initialization.
std::unique_ptr<Lowered> lower(const std::string& source, bool overloads = true, bool fields = true) {
  auto lowered = std::make_unique<Lowered>();
  lowered->run = typedRun(source);
  if (!lowered->run) return nullptr;
  auto& run = *lowered->run;
  // Has to come before both steps, since they read this set to tell which classes, constructors
  // and fields to work on.
  markAllUsed(run.programs(), lowered->usage);
  if (overloads) {
    lowered->record = std::make_unique<ConstructorStatementRecord>(
        createOverloadConstructorsTransformer(*run.helper, lowered->usage)->transform(run.programs(), &run.main()));
  } else {
    // The field step takes a record in any case; a fresh one holds no init functions, so the
    // assignments go into the constructors.
    lowered->record = std::make_unique<ConstructorStatementRecord>(*run.helper);
  }
  if (fields) {
    createFieldsInitializationInserter(run.modifiers, *run.helper, *run.utils, lowered->usage, *lowered->record)
        ->insert(run.programs());
  }
  return lowered;
}

TEST(FieldInitialization, FieldsAreAssignedInTheConstructorStaticOnesStay) {
  auto lowered = lower(
      "class C {\n"
      "  int a = 1;\n"
      "  string b;\n"
      "  static int s = 2;\n"
      "  C() { this.x(); }\n"
      "  void x() {}\n"
      "}\n"
      "C c = new C();\n");
  ASSERT_TRUE(lowered);
  // Assignments keep the order of the fields and come before the constructor's own statements. A
  // field without an initializer, here b, is still assigned, with undefined.
  EXPECT_EQ(bodyText(lowered->constructor("C", 0).body.get()), "{ this.a = 1; this.b = undefined; this.x(); }");
  // The static field keeps its initializer.
  bool staticKept = false;
  for (auto* node : ofKind(lowered->classNamed("C"), NodeKind::VariableDeclarator)) {
    auto* declarator = static_cast<parser::VariableDeclarator*>(node);
    if (declarator->name->name.str() == "s") staticKept = declarator->init != nullptr;
    if (declarator->name->name.str() == "a") {
      EXPECT_EQ(declarator->init, nullptr);
    }
  }
  // False also when the loop met no field named s, so a lost static field fails here.
  EXPECT_TRUE(staticKept);
}

TEST(FieldInitialization, UnusedFieldsAndUnusedClassesAreLeftAlone) {
  auto run = typedRun(
      "class C { int a = 1; int b = 2; C() {} }\n"
      "class D { int d = 3; D() {} }\n"
      "C c = new C();\n");
  ASSERT_TRUE(run);
  DceResult usage;
  markAllUsed(run->programs(), usage);
  // Taking D out of the set makes it a class that nothing uses; below, b goes the same way, while
  // a stays. The outcome is one assignment in C and an empty constructor in D, though d has an
  // initializer.
  usage.usedNodes.erase(declarationNamed(run->main(), "D"));
  for (auto* node : ofKind(*declarationNamed(run->main(), "C"), NodeKind::VariableDeclarator)) {
    if (static_cast<parser::VariableDeclarator*>(node)->name->name.str() == "b") usage.usedNodes.erase(node);
  }
  ConstructorStatementRecord record(*run->helper);
  createFieldsInitializationInserter(run->modifiers, *run->helper, *run->utils, usage, record)->insert(run->programs());
  auto& c = *static_cast<parser::ClassDeclaration*>(declarationNamed(run->main(), "C"));
  auto& d = *static_cast<parser::ClassDeclaration*>(declarationNamed(run->main(), "D"));
  auto* cCtor = static_cast<parser::ConstructorDeclaration*>(ofKind(c, NodeKind::ConstructorDeclaration).front());
  auto* dCtor = static_cast<parser::ConstructorDeclaration*>(ofKind(d, NodeKind::ConstructorDeclaration).front());
  EXPECT_EQ(bodyText(cCtor->body.get()), "{ this.a = 1; }");
  EXPECT_EQ(bodyText(dCtor->body.get()), "{  }");
}

TEST(FieldInitialization, AssignmentsFollowTheDelegationCallAndTheFieldInitializerStatementsOpenTheBody) {
  auto lowered = lower(
      "class B { B() {} }\n"
      "class C : B { int a = 1; C() { super(); this.a = 2; } }\n"
      "C c = new C();\n",
      false, false);
  ASSERT_TRUE(lowered);
  auto& run = *lowered->run;
  auto& c = lowered->classNamed("C");
  // A field-initializer function holding a this-alias, as earlier passes leave it.
  TransformationHelper::SymbolPtr made;
  // Makes a function with an empty body, which then gets an alias for this and is set on the class
  // as an annotation, where the inserter finds it.
  auto* initializer = run.helper->createFunction(
      made, KelvType::voidFunctionType(), c.getSymbol(),
      [&](parser::FunctionDeclaration*, std::weak_ptr<symbol_table::Scope> scope) {
        return run.helper->nodeCreator().createBlockStatement({}, scope);
      },
      TransformationHelper::kAtFront);
  run.helper->declareThisAlias(*initializer);
  annotation::setClassInfoPointer(c, initializer);
  createFieldsInitializationInserter(run.modifiers, *run.helper, *run.utils, lowered->usage, *lowered->record)
      ->insert(run.programs());
  // The order matters: the alias opens the body, the super call comes next, then a = 1, and the
  // constructor's own a = 2 last, so that its value is the one that stays.
  EXPECT_EQ(bodyText(lowered->constructor("C", 0).body.get()), "{ var $1 = this; super(); this.a = 1; this.a = 2; }");
  // The statements were moved out, so the function is left without a body and the class no longer
  // points to it.
  EXPECT_EQ(initializer->body, nullptr);
  EXPECT_EQ(annotation::getClassInfoPointer(c), nullptr);
}

TEST(OverloadedConstructors, EachUsedOverloadBecomesAnInitFunctionAndNewCallsIt) {
  auto lowered = lower(
      "class C {\n"
      "  int v = 7;\n"
      "  C() { this.v = 1; }\n"
      "  C(int x) { this.v = x; }\n"
      "}\n"
      "C a = new C();\n"
      "C b = new C(5);\n",
      true, false);
  ASSERT_TRUE(lowered);
  const auto& functions = lowered->initFunctions("C");
  ASSERT_EQ(functions.size(), 2u);
  // Here $1 is the added self parameter in place of this. It is returned so that the call can
  // stand where the new expression stood.
  EXPECT_EQ(bodyText(functions[0]->body.get()), "{ $1.v = 1; return $1; }");
  EXPECT_EQ(bodyText(functions[1]->body.get()), "{ $1.v = $2; return $1; }");
  // The constructor without parameters stays, empty, as the plain constructor; the other goes.
  auto& plain = lowered->constructor("C", 0);
  EXPECT_EQ(bodyText(plain.body.get()), "{  }");
  EXPECT_TRUE(lowered->usage.isUsed(&plain));
  EXPECT_FALSE(lowered->usage.isUsed(&lowered->constructor("C", 1)));
  const std::string f0 = functions[0]->name->name.str();
  const std::string f1 = functions[1]->name->name.str();
  // The object is made without arguments and passed to the init function first, with the original
  // arguments after it. The functions' names are generated, so they are read from the tree and
  // normalized along with the rest.
  std::string expected = "var a = " + f0 + "(new <this>())\nvar b = " + f1 + "(new <this>(), 5)\n";
  EXPECT_EQ(lowered->mainText(), normalized(expected));
}

TEST(OverloadedConstructors, WithoutAConstructorWithoutParametersOneIsAdded) {
  auto lowered = lower(
      "class C {\n"
      "  C(int x) {}\n"
      "  C(string s) {}\n"
      "}\n"
      "C a = new C(1);\n"
      "C b = new C('s');\n",
      true, false);
  ASSERT_TRUE(lowered);
  // An init function needs an object made without arguments, so a plain constructor is added and
  // marked used. It gets no init function itself: there are still two, for C(int) and C(string).
  auto& plain = lowered->constructor("C", 0);
  EXPECT_TRUE(lowered->usage.isUsed(&plain));
  EXPECT_EQ(lowered->initFunctions("C").size(), 2u);
}

TEST(OverloadedConstructors, OnlyOneUsedOverloadLeavesTheClassAlone) {
  auto run = typedRun(
      "class C { C() {} C(int x) {} }\n"
      "C a = new C(1);\n");
  ASSERT_TRUE(run);
  DceResult usage;
  markAllUsed(run->programs(), usage);
  auto& c = *declarationNamed(run->main(), "C");
  // What counts is how many overloads are used, not how many are declared: without C() just C(int)
  // is left in the set, and no init function is made.
  for (auto* node : ofKind(c, NodeKind::ConstructorDeclaration)) {
    if (static_cast<parser::ConstructorDeclaration*>(node)->params.empty()) usage.usedNodes.erase(node);
  }
  auto record = createOverloadConstructorsTransformer(*run->helper, usage)->transform(run->programs(), &run->main());
  EXPECT_TRUE(initFunctionsOf(record, c).empty());
  EXPECT_TRUE(ofKind(run->main(), NodeKind::NewExpression).size() == 1);
}

TEST(OverloadedConstructors, DelegationAndReturnsUseSelf) {
  auto lowered = lower(
      "class C {\n"
      "  int v;\n"
      "  C() { this.v = 1; }\n"
      "  C(int x) { this(); if (x > 0) return; this.v = x; }\n"
      "}\n"
      "C a = new C();\n"
      "C b = new C(5);\n",
      true, false);
  ASSERT_TRUE(lowered);
  const auto& functions = lowered->initFunctions("C");
  ASSERT_EQ(functions.size(), 2u);
  const std::string f0 = functions[0]->name->name.str();
  const std::string self = functions[1]->params[0]->node().kind == NodeKind::FormalParameter
                               ? static_cast<parser::FormalParameter*>(functions[1]->params[0].get())->name->name.str()
                               : "";
  const std::string x = static_cast<parser::FormalParameter*>(functions[1]->params[1].get())->name->name.str();
  // The call this() becomes a call of the first init function. Its argument is a comma expression,
  // which runs the plain constructor on self and then yields self. The bare return has to hand
  // self back as the last statement does, or new C(5) would give no object when x > 0.
  EXPECT_EQ(text(functions[1]->body.get()), "{ " + f0 + "((<this>.call(" + self + "), " + self + ")); if (" + x +
                                                " > 0) return " + self + "; " + self + ".v = " + x + "; return " +
                                                self + "; }");
}

TEST(OverloadedConstructors, OnlyTheInitFunctionThatDoesNotDelegateInitializesTheFieldsThroughSelf) {
  auto lowered = lower(
      "class C {\n"
      "  int v = 7;\n"
      "  C() {}\n"
      "  C(int x) { this(); }\n"
      "}\n"
      "C a = new C();\n"
      "C b = new C(5);\n");
  ASSERT_TRUE(lowered);
  const auto& functions = lowered->initFunctions("C");
  ASSERT_EQ(functions.size(), 2u);
  // The last function delegates; the first, which gets the statements themselves, reads self too.
  EXPECT_EQ(bodyText(functions[0]->body.get()), "{ $1.v = 7; return $1; }");
  // C(int) reaches the assignment through this(), so one of its own would set v again after C()
  // had run.
  EXPECT_EQ(normalized(text(functions[1]->body.get())).find(".v = 7"), std::string::npos);
}

TEST(OverloadedConstructors, TheLastInitFunctionReadsSelfInItsFieldAssignments) {
  auto lowered = lower(
      "class C {\n"
      "  int v = 7;\n"
      "  C(string s) {}\n"
      "  C(int x) {}\n"
      "}\n"
      "C a = new C('a');\n"
      "C b = new C(5);\n");
  ASSERT_TRUE(lowered);
  const auto& functions = lowered->initFunctions("C");
  ASSERT_EQ(functions.size(), 2u);
  // Neither function delegates, so each needs the assignment in its own body.
  for (auto* function : functions) EXPECT_EQ(bodyText(function->body.get()), "{ $1.v = 7; return $1; }");
  // The plain constructor made for the class initializes nothing itself.
  EXPECT_EQ(bodyText(lowered->constructor("C", 0).body.get()), "{  }");
}

TEST(OverloadedConstructors, ThisAliasStatementsGoWithTheFieldsIntoEveryInitFunction) {
  auto lowered = lower(
      "class C {\n"
      "  var f = null;\n"
      "  C(string s) {}\n"
      "  C(int x) {}\n"
      "}\n"
      "C a = new C('a');\n"
      "C b = new C(5);\n",
      true, false);
  ASSERT_TRUE(lowered);
  auto& run = *lowered->run;
  auto& c = lowered->classNamed("C");
  TransformationHelper::SymbolPtr made;
  auto* initializer = run.helper->createFunction(
      made, KelvType::voidFunctionType(), c.getSymbol(),
      [&](parser::FunctionDeclaration*, std::weak_ptr<symbol_table::Scope> scope) {
        return run.helper->nodeCreator().createBlockStatement({}, scope);
      },
      TransformationHelper::kAtFront);
  run.helper->declareThisAlias(*initializer);
  annotation::setClassInfoPointer(c, initializer);
  // The field's initializer reads the alias, as a closure over `this` in it would.
  for (auto* node : ofKind(c, NodeKind::VariableDeclarator)) {
    auto* declarator = static_cast<parser::VariableDeclarator*>(node);
    if (declarator->name->name.str() != "f") continue;
    declarator->init = run.helper->createThisReference(*initializer);
    // The initializer is put in by hand, so its parent link has to be set by hand too.
    declarator->init->parent = declarator;
  }
  createFieldsInitializationInserter(run.modifiers, *run.helper, *run.utils, lowered->usage, *lowered->record)
      ->insert(run.programs());
  for (auto* function : lowered->initFunctions("C")) {
    // Here $1 is the alias and $2 is self, numbered by first appearance. The alias was declared
    // from this but must read self in an init function, and it has to stand before the field
    // assignment that uses it. Both functions need it, as either may be the one called.
    EXPECT_EQ(bodyText(function->body.get()), "{ var $1 = $2; $2.f = $1; return $2; }");
  }
}

TEST(OverloadedConstructors, SuperCallIntoAConvertedBaseKeepsTheDerivedFieldsAfterIt) {
  auto lowered = lower(
      "class B { int b; B() {} B(int x) { this.b = x; } }\n"
      "class D : B { int d = 2; D() { super(3); } }\n"
      "B b = new B();\n"
      "D d = new D();\n");
  ASSERT_TRUE(lowered);
  const auto& functions = lowered->initFunctions("B");
  ASSERT_EQ(functions.size(), 2u);
  const std::string f1 = functions[1]->name->name.str();
  // D has a single constructor and keeps it, while super(3) turns into a call of B's second init
  // function with this as the object. The inserter must still take that call for the delegation,
  // or d would be set before the base part is.
  EXPECT_EQ(text(lowered->constructor("D", 0).body.get()), "{ " + f1 + "((<this>.call(this), this), 3); this.d = 2; }");
}

TEST(OverloadedConstructors, WithoutAMainProgramNothingChanges) {
  auto run = typedRun("class C { C() {} C(int x) {} }\nC a = new C();\nC b = new C(1);\n");
  ASSERT_TRUE(run);
  DceResult usage;
  markAllUsed(run->programs(), usage);
  // Both overloads are used, which would give two init functions if a main program were passed;
  // with a null one the record stays empty.
  auto record = createOverloadConstructorsTransformer(*run->helper, usage)->transform(run->programs(), nullptr);
  EXPECT_TRUE(record.initFunctionsByClass.empty());
  EXPECT_EQ(ofKind(run->main(), NodeKind::NewExpression).size(), 2u);
}

}  // namespace
}  // namespace kelv::frontend::testing
