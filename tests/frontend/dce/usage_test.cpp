// What the usage analysis keeps of whole programs, through the real front end.
#include <gtest/gtest.h>

#include "frontend/dce/dce.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "tests/frontend/dce/usage_support.h"

namespace kelv::frontend::testing {
namespace {

// One declaration by its qualified name and the fate expected of it. `which` picks among
// declarations that share a name, counted from 0 in tree order, as constructors of one class do.
struct Expectation {
  const char* name;
  int used;  // 1 kept, 0 dropped
  std::size_t which = 0;
};

// Compiles the sources up to the analysis after the first lowering phase and compares each
// expectation. An unknown name gives -1, so a misspelt one fails even where 0 is expected. The
// assertion on errors leaves only this helper, not the calling test.
void expectUsage(const std::vector<std::string>& sources, const std::vector<Expectation>& expectations) {
  auto compiled = compileAndAnalyze(sources);
  ASSERT_EQ(compiled->errors, "");
  for (const auto& e : expectations) {
    EXPECT_EQ(compiled->used(e.name, e.which), e.used) << e.name << " #" << e.which;
  }
}

// Being kept is decided member by member: `Used` stays while its uncalled method and its unread
// static go. The variable `s` stays although nothing reads it.
TEST(UsageAnalysis, UnreferencedDeclarationsAreDropped) {
  expectUsage({"class Used { void called() { } void neverCalled() { } public static int usedStatic = 1; static int "
               "unusedStatic = 2; }\n"
               "class Unused { void f() { } }\n"
               "function helper() { }\n"
               "function unusedHelper() { }\n"
               "Used u = new Used();\n"
               "u.called();\n"
               "helper();\n"
               "int s = Used.usedStatic;\n"},
              {{"Used", 1},
               {"Used.called", 1},
               {"Used.neverCalled", 0},
               {"Used.usedStatic", 1},
               {"Used.unusedStatic", 0},
               {"Unused", 0},
               {"Unused.f", 0},
               {"helper", 1},
               {"unusedHelper", 0},
               {"u", 1},
               {"s", 1}});
}

// The call names only `Base.f`. `Live.f` is kept because `Live` is constructed and the call may
// land there; `Dead` is never constructed, so the class goes together with its override.
TEST(UsageAnalysis, OverridesFollowTheBaseMethodIntoLiveClassesOnly) {
  expectUsage({"class Base { virtual void f() { } }\n"
               "class Live : Base { override void f() { } }\n"
               "class Dead : Base { override void f() { } }\n"
               "Base b = new Live();\n"
               "b.f();\n"},
              {{"Base.f", 1}, {"Live", 1}, {"Live.f", 1}, {"Dead", 0}, {"Dead.f", 0}});
}

// Constructing `Live` keeps its base class, but an override needs a call to the base method as
// well as a live class, and here there is none.
TEST(UsageAnalysis, AnOverrideOfAnUncalledMethodGoes) {
  expectUsage({"class Base { virtual void f() { } }\n"
               "class Live : Base { override void f() { } }\n"
               "Live l = new Live();\n"},
              {{"Live", 1}, {"Base", 1}, {"Base.f", 0}, {"Live.f", 0}});
}

// There is no `new` here: the type of `t` is the only mention of the class.
TEST(UsageAnalysis, AClassNamedOnlyInATypeKeepsItsConstructorAndFieldsButNotItsMethods) {
  expectUsage({"class OnlyTyped { int field = 1; OnlyTyped() { } void method() { } }\n"
               "OnlyTyped? t = null;\n"},
              {{"OnlyTyped", 1}, {"OnlyTyped.<this>", 1}, {"OnlyTyped.field", 1}, {"OnlyTyped.method", 0}});
}

// The call goes through a variable of the interface type, yet it must keep the method of the class
// that was constructed. `perimeter` shows that the rest of that class isn't kept along with it.
TEST(UsageAnalysis, InterfaceImplementationsStayWhenCalledThroughTheInterface) {
  expectUsage({"interface Shape { int area(); }\n"
               "class Square : Shape { override int area() { return 4; } int perimeter() { return 8; } }\n"
               "Shape s = new Square();\n"
               "s.area();\n"},
              {{"Square", 1}, {"Square.area", 1}, {"Square.perimeter", 0}});
}

// `twice(2)` is written without its class, and that call inside `four` is the only thing that
// keeps `twice`.
TEST(UsageAnalysis, StaticMethodsCalledByBareNameInsideTheirClassStay) {
  expectUsage({"class Tools { static int twice(int x) { return x * 2; } static int four() { return twice(2); } }\n"
               "function g() { }\n"
               "int n = Tools.four();\n"},
              {{"Tools.four", 1}, {"Tools.twice", 1}});
}

// Nothing constructs a `Pair`, but the class is named in a type, so one constructor has to stay.
// Index 0 is the one with two parameters and is dropped; index 1, with one parameter, is kept
// although it comes later.
TEST(UsageAnalysis, OfTwoUncalledConstructorsTheOneWithFewerParametersStays) {
  expectUsage({"class Pair { Pair(int a, int b) { } Pair(int a) { } }\n"
               "Pair? p = null;\n"},
              {{"Pair", 1}, {"Pair.<this>", 0, 0}, {"Pair.<this>", 1, 1}});
}

// The call to `Console.log` is expected to keep the declaration indexed as `jsLog`. The names with
// 0 must exist in the library and be unused, since a name that isn't there gives -1.
TEST(UsageAnalysis, HelloWorldKeepsOnlyTheLibraryMembersItUses) {
  expectUsage({"import System;\nConsole.log(\"hello\");\n"}, {{"System.Console.jsLog", 1},
                                                              {"System.Console.error", 0},
                                                              {"System.Console.trace", 0},
                                                              {"System.Dictionary", 0},
                                                              {"System.Exception", 0},
                                                              {"System.Math", 0}});
}

// The first analysis records where a dictionary is handed on as an Object: through a
// constructor's parameters, a variadic one's element type standing for each argument it
// takes. Only the parameter of type Object makes the flow, so each case tells apart which
// parameter an argument binds to.
TEST(UsageAnalysis, ConstructorArgumentsHandADictionaryOnAsTheirParameters) {
  struct Case {
    const char* constructor;
    const char* arguments;
    bool apart;  // whether the dictionary never meets Object
  };
  // Parameters after a variadic one are bound from the end. For `(...int rest, Object last)` with
  // `1, 2, 3, d`, `rest` takes the three numbers and `last` takes the dictionary, which then meets
  // Object. With `(...Dictionary<int> rest, Object last)`, `d, d, 1` leaves only the number for
  // `last`, while `d, d, d` sends the third dictionary there.
  const Case cases[] = {
      {"K(int n, Object o)", "1, d", false},
      {"K(Object o, int n)", "1, 2", true},
      {"K(int n, Object o, ...int rest)", "1, d, 2", false},
      {"K(int n, ...Object rest)", "1", true},
      {"K(int n, ...Object rest)", "1, 2, d", false},
      {"K(...Object rest, int last)", "d, 1", false},
      {"K(...int rest, Object last)", "1, 2, 3, d", false},
      {"K(...Dictionary<int> rest, Object last)", "d, d, 1", true},
      {"K(...Dictionary<int> rest, Object last)", "d, d, d", false},
      {"K(Object first, ...Dictionary<int> rest)", "1, d, d", true},
      {"K(int first, ...int rest, Object last)", "1, 2, 3, d", false},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("import System;\nclass K { ") + c.constructor +
                               " { } }\nDictionary<int> d = new Dictionary<int>();\nK k = new K(" + c.arguments +
                               ");\n";
    // Stops after the front end and runs the analysis by hand, because the type unifier is in the
    // result of `run`, which the shared helper doesn't give out.
    auto compiler = compiler::ICompiler::create();
    ASSERT_TRUE(compiler->frontEnd({{"/t/main.kelv", source, false}})) << source;
    Programs& programs = compiler->getPrograms();
    ModifiersResolver modifiers;
    // This resolver is a fresh one, so it has to be told that type checking is over; the front end
    // has done it by now.
    modifiers.setTypeCheckingDone();
    std::vector<symbol_table::Symbol*> staticConstructors;
    auto dce = Dce::create(*compiler->getStdlibSymbols(), modifiers, staticConstructors, compiler->getDiagnostics());
    Dce::RunResult run = dce->run(programs.front().get(), programs);
    DeclarationIndex index;
    programs.front()->accept(index);
    // Indexing only the user's program keeps library names out. The count is checked first because
    // `front()` on a missing name would read an empty list.
    ASSERT_EQ(index.byName.count("d"), 1u) << source;
    auto* declarator = static_cast<parser::VariableDeclarator*>(index.byName["d"].front());
    // The type is written on the declaration, while the index holds the declarator below it, hence
    // the step up to the parent.
    auto* declaration = static_cast<parser::VariableDeclaration*>(declarator->parent);
    const KelvType type = global_annotation::getTypeOrNone(*declaration->type);
    // Makes sure the question below is asked about the library's dictionary; for another type the
    // answer would say nothing about the flow.
    ASSERT_TRUE(compiler->getStdlibSymbols()->isDictionaryType(type)) << source;
    EXPECT_EQ(run.typeUnifier.isApartFromObject(type), c.apart) << source;
  }
}

// Code and message of each warning in reporting order, without locations, so tests can compare
// whole lists.
std::vector<std::string> warningNames(const Compiled& compiled) {
  std::vector<std::string> texts;
  for (const auto& w : compiled.warnings()) texts.push_back(std::to_string(w.code) + " " + w.message);
  return texts;
}

TEST(UsageAnalysis, InitializedExternalsStayAndAreWarnedAboutOnceWhenUnused) {
  auto compiled = compileAndAnalyze({"external used = 1, unusedInit = 2, uninitialized;\nint x = used;\n"});
  ASSERT_EQ(compiled->errors, "");
  // `unusedInit` is kept for its initialiser alone, and it is the one warned about.
  // `uninitialized` has none, so it is dropped without a warning.
  EXPECT_EQ(compiled->used("used"), 1);
  EXPECT_EQ(compiled->used("unusedInit"), 1);
  EXPECT_EQ(compiled->used("uninitialized"), 0);
  // Both analyses after lowering report it; the console shows it once.
  compiled->compiler->runDce();
  // Comparing the whole list also proves that the other two externals raise no warning.
  EXPECT_EQ(warningNames(*compiled),
            (std::vector<std::string>{"17 External `unusedInit' is initialized but never used. Code will not be "
                                      "automatically removed in case of external side effects"}));
}

// The only read of `fromStatic` is in the static constructor of `K`, and no code names `K`; the
// second file merely imports its module. The constructor must still count as a use, which keeps
// both the class and the external.
TEST(UsageAnalysis, AnExternalUsedOnlyByAStaticConstructorIsNotWarnedAbout) {
  auto compiled =
      compileAndAnalyze({"external fromStatic = 5;\n"
                         "module M { class K { static int k; static K() { k = fromStatic; } } }\n",
                         "import M;\nint x = 1;\n"});
  ASSERT_EQ(compiled->errors, "");
  EXPECT_EQ(compiled->used("fromStatic"), 1);
  EXPECT_EQ(compiled->used("M.K"), 1);
  // The streamed text is evaluated only when the check fails, and then the list isn't empty, so
  // `front()` is valid.
  EXPECT_TRUE(warningNames(*compiled).empty()) << warningNames(*compiled).front();
}

// The analysis after the second lowering phase skips the type flows (nobody reads its type
// classes); what it marks used must not depend on them. Each program makes flows of its own
// kind; both readings of the same lowered trees must keep the same declarations.
TEST(UsageAnalysis, SkippingTheTypeFlowsKeepsTheSameDeclarations) {
  const char* programs[] = {
      "import System;\nexternal console;\n"
      "class Rect { virtual string name() { return \"rect\"; } }\n"
      "class Square : Rect { override string name() { return \"square\"; } }\n"
      "Rect r = new Square();\nconsole.log(r.name(), r instanceof Square);\n",
      "import System;\nexternal console;\n"
      "class Fruit { }\nclass Apple : Fruit { }\nclass Pear : Fruit { }\n"
      "bool pick(int i) { return i > 0; }\n"
      "Apple apple = new Apple();\nFruit fruit = new Fruit();\n"
      "Fruit chosen = pick(1) ? apple : fruit;\nFruit? none = null;\nFruit other = none ?? new Pear();\n"
      "console.log(chosen instanceof Fruit, other instanceof Fruit);\n",
      "import System;\nexternal console;\n"
      "class Chain { bool isNode() { return this instanceof Chain; } Chain self() { return this; } }\n"
      "class Item : Chain { }\nItem item = new Item();\n"
      "console.log(item.isNode(), item.self() instanceof Chain);\n",
      "import System;\nexternal console;\n"
      "class Animal { }\nclass Dog : Animal { }\nclass Cat : Animal { }\n"
      "int count(...Animal all) { return all.length; }\n"
      "Object o = new Dog();\nconsole.log(count(new Dog(), new Cat()), o instanceof Animal);\n",
  };
  for (const char* source : programs) {
    // The last flag runs the second lowering phase too, so the trees are in the state in which the
    // type flows are skipped.
    auto compiled = compileAndAnalyze({source}, true, true);
    ASSERT_EQ(compiled->errors, "") << source;
    Programs& lowered = compiled->compiler->getPrograms();
    ModifiersResolver modifiers;
    modifiers.setTypeCheckingDone();
    std::vector<symbol_table::Symbol*> staticConstructors;
    auto dce = Dce::create(*compiled->compiler->getStdlibSymbols(), modifiers, staticConstructors,
                           compiled->compiler->getDiagnostics());
    // Each reading writes to its own result, so neither sees the marks of the other or those the
    // compiler already holds.
    DceResult full;
    DceResult usage;
    dce->analyze(lowered.front().get(), lowered, full, Dce::UsageAndTypeClasses);
    dce->analyze(lowered.front().get(), lowered, usage, Dce::UsageOnly);
    // Guards the test itself: without a flow in the full reading, the two results would agree
    // trivially.
    EXPECT_FALSE(full.typeClasses.indexOf.empty()) << "the program makes no flow: " << source;
    EXPECT_TRUE(usage.typeClasses.indexOf.empty()) << source;
    // The size also covers used nodes that have no indexed name; the loop below then tells which
    // named declaration differs.
    EXPECT_EQ(usage.usedNodes.size(), full.usedNodes.size()) << source;
    // The index was built over all programs after the second phase, so the library's declarations
    // are compared as well.
    for (const auto& [name, nodes] : compiled->index.byName) {
      for (parser::Node* node : nodes) EXPECT_EQ(usage.isUsed(node), full.isUsed(node)) << name << " in " << source;
    }
    // These facts are gathered beside the used nodes, so equal node sets alone wouldn't show that
    // they agree.
    EXPECT_EQ(usage.liveDerivedClassCount, full.liveDerivedClassCount) << source;
    EXPECT_EQ(usage.needsHasOwnProperty, full.needsHasOwnProperty) << source;
    EXPECT_EQ(usage.liveClassesInDeclarationBodies, full.liveClassesInDeclarationBodies) << source;
  }
}

}  // namespace
}  // namespace kelv::frontend::testing
