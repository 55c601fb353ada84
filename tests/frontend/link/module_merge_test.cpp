/*
 * Links several small sources together and checks what the linked programs share. Module
 * declarations of one name get a common merged scope, same-named functions join one overload set,
 * and other name clashes are reported as error 107. Further tests cover the constructors added to
 * classes that have none, the class map shared by the programs, the owner class recorded for
 * methods, and two small link helpers. Most tests take the same path: link the sources, check that
 * linking succeeded, then reach declarations by program number and index path and compare symbols
 * or scopes by identity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/link/default_constructors.h"
#include "frontend/link/link_helpers.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "tests/frontend/link/link_support.h"

namespace kelv::symbol_table::testing {
namespace {

// The path must lead to a module declaration, as the node cast is unchecked. The symbol cast is
// checked and gives null if the declaration's symbol is not a Module.
std::shared_ptr<Module> moduleOf(parser::Program& program, std::vector<std::size_t> path) {
  auto* node = statementAt(program, std::move(path));
  return std::dynamic_pointer_cast<Module>(static_cast<parser::ModuleDeclaration&>(*node).getSymbol());
}

// Gives one entry per location, in order. A location without a file still takes a slot, so
// positions in the result match those in the error.
std::vector<std::string> errorFiles(const common::Diagnostic& error) {
  std::vector<std::string> files;
  for (const auto& location : error.locations) files.push_back(location.file ? *location.file : "");
  return files;
}

// Passed as the last source in the tests that use it, so the numbers of the module programs start
// at 0 and follow the order of the list.
const char* const kMain = "main();";

TEST(ModuleMerging, SameNamedFunctionsOfTwoFilesShareOneOverloadSet) {
  auto linked =
      link({{"a.kelv", "module M { void f() {} }"}, {"b.kelv", "module M { void f(int x) {} }"}, {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto first = moduleOf(linked->program(0), {0});
  auto second = moduleOf(linked->program(1), {0});
  // Each lookup goes through the file's own member scope, so f1 and f2 are reached separately and
  // the checks below can show what links them.
  auto f1 = first->memberScope->find("f");
  auto f2 = second->memberScope->find("f");
  ASSERT_EQ(f1->kind, OverloadedKind);
  ASSERT_EQ(f2->kind, OverloadedKind);
  EXPECT_EQ(f1->name, "M.f");
  // Compares addresses, not contents: both symbols must lead to the very same set, so an overload
  // seen through one file is seen through the other.
  EXPECT_EQ(&getOverloadSet(*f1), &getOverloadSet(*f2));
  ASSERT_EQ(getOverloadSet(*f1).size(), 2u);
  auto* firstFunction = statementAt(linked->program(0), {0, 0});
  EXPECT_EQ(getOverloadSet(*f1).front()->node, firstFunction);  // declaration order across files
  // The direct set keeps just the overloads of that symbol's own declaration: one here, against
  // two in the merged set.
  EXPECT_EQ(getOverloadSetDirect(*f1).size(), 1u);
  EXPECT_EQ(first->mergedScope, second->mergedScope);
  EXPECT_EQ(first->findMember("f"), f1);
  // Even when asked through the second file's module, the merged scope answers with the first
  // file's symbol.
  EXPECT_EQ(second->findMember("f"), f1);
}

// A plain lookup stays within one file's declarations; the MergedModules option lets it cross into
// the other declarations of the same module. M.B is found from a.kelv only with that option, and
// it is the same symbol b.kelv sees.
TEST(ModuleMerging, MembersOfEveryDeclarationAreSeenFromEachFile) {
  auto linked = link({{"a.kelv", "module M { class A { } }"},
                      {"b.kelv", "module M { class B { } module N { class Deep { } } }"},
                      {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  auto& firstTable = *linked->program(0).symbolTable;
  auto& secondTable = *linked->program(1).symbolTable;
  auto b = secondTable.globalScope->lookup("M.B", NoLookupOptions);
  ASSERT_TRUE(b);
  EXPECT_EQ(firstTable.globalScope->lookup("M.B", NoLookupOptions), nullptr);
  EXPECT_EQ(firstTable.globalScope->lookup("M.B", MergedModules), b);
  EXPECT_TRUE(firstTable.globalScope->lookup("M.N.Deep", MergedModules));
  EXPECT_TRUE(secondTable.globalScope->lookup("M.A", MergedModules));

  // The module map lists every declaration and the modules registered inside.
  const auto* entry = linked->builder->modules.find("M");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->records.size(), 2u);
  // N is declared only in b.kelv, yet it is listed under the single entry for M, by its full name.
  EXPECT_EQ(entry->childModules, (std::vector<std::string>{"M.N"}));
  ASSERT_TRUE(entry->records[1].file);
  EXPECT_EQ(*entry->records[1].file, "b.kelv");

  // Each declaration's module information names the first declaration.
  auto* firstDeclaration = statementAt(linked->program(0), {0});
  // Both declarations are annotated with the same node, the one in a.kelv; the first declaration
  // names itself.
  auto* secondDeclaration = statementAt(linked->program(1), {0});
  EXPECT_EQ(frontend::annotation::getModuleInfoValue(*secondDeclaration), firstDeclaration);
  EXPECT_EQ(frontend::annotation::getModuleInfoValue(*firstDeclaration), firstDeclaration);
  // Declared once: the merged scope is the member scope itself.
  auto nested = moduleOf(linked->program(1), {0, 1});
  EXPECT_EQ(nested->mergedScope, nested->memberScope);
}

struct DuplicateCase {
  const char* name;
  std::vector<std::string> sources;
  std::vector<std::string> members;  // @member of each error 107, in report order
};

// Functions may share a name across files, but a class clashes with a class, a nested module or a
// function of that name. Nested modules of one name merge and are checked in turn, hence M.N.A and
// not M.N. Clashes are counted per pair: three files declaring C form the pairs 0-1, 0-2 and 1-2,
// so three errors.
const DuplicateCase kDuplicates[] = {
    {"TwoClasses", {"module M { class C { } }", "module M { class C { } }"}, {"M.C"}},
    {"ModuleAndClass", {"module M { class C { } }", "module M { module C { } }"}, {"M.C"}},
    {"NestedModulesMergeRecursively",
     {"module M { module N { class A { } } }", "module M { module N { class A { } } }"},
     {"M.N.A"}},
    {"FunctionAndClass", {"module M { void f() { } }", "module M { class f { } }"}, {"M.f"}},
    {"OncePerCollidingPair",
     {"module M { class C { } }", "module M { class C { } }", "module M { class C { } }"},
     {"M.C", "M.C", "M.C"}},
    {"DistinctMembersDoNotCollide", {"module M { class A { } }", "module M { class B { } }"}, {}},
};

class DuplicateMembers : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateMembers, ReportError107) {
  std::vector<std::pair<std::string, std::string>> sources;
  for (std::size_t i = 0; i < GetParam().sources.size(); ++i) {
    // File names are built from the index, giving f0.kelv, f1.kelv and so on, with main.kelv added
    // after them.
    sources.emplace_back("f" + std::to_string(i) + ".kelv", GetParam().sources[i]);
  }
  sources.emplace_back("main.kelv", kMain);
  auto linked = link(sources);
  ASSERT_TRUE(linked);
  std::vector<std::string> members;
  for (const auto& error : linked->diagnostics.errors) {
    EXPECT_EQ(error.code, 107u);
    const std::string prefix = "Duplicate definition for module member `";
    ASSERT_EQ(error.message.rfind(prefix, 0), 0u) << error.message;
    // The name runs from the end of the prefix to the first apostrophe, and the prefix itself
    // contains none. The prefix is 40 characters long, so for M.C the apostrophe is at 43 and 43 -
    // 40 = 3 characters are taken.
    members.push_back(error.message.substr(prefix.size(), error.message.find('\'') - prefix.size()));
    // Both sides of the clash are reported, also in the three-file case, where each error still
    // covers one pair.
    EXPECT_EQ(error.locations.size(), 2u);
  }
  EXPECT_EQ(members, GetParam().members);
}

INSTANTIATE_TEST_SUITE_P(Modules, DuplicateMembers, ::testing::ValuesIn(kDuplicates),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) {
                           return std::string(info.param.name);
                         });

// Two separate clashes in four files. The order of the errors, and of the files within each,
// follows the order in which the sources are given.
TEST(ModuleMerging, DuplicateReportsEarlierDeclarationFirstAndKeepsItsSymbol) {
  auto linked = link({{"a.kelv", "module M { void f() { } }"},
                      {"b.kelv", "module M { class f { } }"},
                      {"c.kelv", "module M { class C { } }"},
                      {"d.kelv", "module M { class C { } }"},
                      {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->diagnostics.errors.size(), 2u);
  EXPECT_EQ(errorFiles(linked->diagnostics.errors[0]), (std::vector<std::string>{"a.kelv", "b.kelv"}));
  EXPECT_EQ(errorFiles(linked->diagnostics.errors[1]), (std::vector<std::string>{"c.kelv", "d.kelv"}));
  // The scope is fetched through a.kelv, which declares no C, and still yields the C of c.kelv:
  // the earlier of the two clashing declarations keeps the name in the merged scope.
  auto merged = moduleOf(linked->program(0), {0})->mergedScope;
  EXPECT_EQ(merged->find("f")->node, statementAt(linked->program(0), {0, 0}));
  EXPECT_EQ(merged->find("C")->node, statementAt(linked->program(2), {0, 0}));
}

// Merging does not depend on the declarations being in different files. A is found through either
// declaration's scope here, and so is B.
TEST(ModuleMerging, TwoDeclarationsInOneFileShareTheirScope) {
  auto linked = link({{"a.kelv", "module M { class A { } } module M { class B { } }"}, {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto first = moduleOf(linked->program(0), {0});
  auto second = moduleOf(linked->program(0), {1});
  EXPECT_EQ(first->mergedScope, second->mergedScope);
  EXPECT_TRUE(first->findMember("A"));
  EXPECT_TRUE(first->findMember("B"));
}

// Whether a class declaration ends with a parameterless constructor that nothing wrote.
parser::ConstructorDeclaration* defaultConstructorOf(parser::Node* node) {
  auto& cls = static_cast<parser::ClassDeclaration&>(*node);
  if (cls.body.empty() || cls.body.back()->kind != parser::NodeKind::ConstructorDeclaration) return nullptr;
  auto* constructor = static_cast<parser::ConstructorDeclaration*>(cls.body.back().get());
  // A missing source location is what marks an inserted constructor; one with a location counts as
  // written and gives null. The pointer still belongs to the class body.
  return constructor->location ? nullptr : constructor;
}

TEST(DefaultConstructors, ClassesWithoutConstructorGetOneWithParsedScopes) {
  auto linked = link({{"lib.kelv", "class TopOfModuleFile { } module M { class K { class Deep { } } interface I { } }"},
                      {"main.kelv", "class A { class Inner { } } class B { B(int x) { } } f();"}});
  ASSERT_TRUE(linked);
  auto& lib = linked->program(0);
  auto& main = linked->program(1);
  // This class has no constructor either, but as a top-level class of lib.kelv it is left alone,
  // unlike K inside the module and A in main.kelv.
  EXPECT_EQ(defaultConstructorOf(statementAt(lib, {0})), nullptr);
  EXPECT_EQ(defaultConstructorOf(statementAt(main, {1, 0})), nullptr);  // B's own
  // B still has its single member, so a constructor with parameters is enough to keep a default
  // one from being added.
  EXPECT_EQ(static_cast<parser::ClassDeclaration*>(statementAt(main, {1}))->body.size(), 1u);
  EXPECT_EQ(static_cast<parser::InterfaceDeclaration*>(statementAt(lib, {1, 1}))->body.size(), 0u);
  // Covers a class in a module, a class nested in that one, a top-level class of main.kelv and its
  // nested class. An inserted constructor needs the same parent links, scopes and symbol as a
  // parsed one, since later steps walk the tree without telling them apart.
  for (auto* classNode :
       {statementAt(lib, {1, 0}), statementAt(lib, {1, 0, 0}), statementAt(main, {0}), statementAt(main, {0, 0})}) {
    auto* constructor = defaultConstructorOf(classNode);
    ASSERT_TRUE(constructor) << classNode->typeName();
    auto cls = std::static_pointer_cast<Class>(static_cast<parser::ClassDeclaration*>(classNode)->getSymbol());
    EXPECT_EQ(constructor->parent, classNode);
    EXPECT_EQ(constructor->body->parent, constructor);
    EXPECT_EQ(constructor->scope.lock(), cls->memberScope);
    auto bodyScope = constructor->body->scope.lock();
    ASSERT_TRUE(bodyScope);
    // One scope lies between the constructor's body and the class: going up twice from the body
    // has to reach the member scope. The links are weak, so each is locked before use.
    EXPECT_EQ(bodyScope->parent.lock()->parent.lock(), cls->memberScope);
    // Constructors are kept in the member scope under this fixed key and not under the class name.
    // The symbol found there has to be the constructor's own and point back at its node.
    auto symbol = cls->memberScope->find("<this>");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol, constructor->getSymbol());
    EXPECT_EQ(symbol->node, constructor);
    EXPECT_EQ(symbol->name, cls->name + ".<this>");
  }

  // Running again adds nothing: every class has a constructor now.
  const std::size_t before = static_cast<parser::ClassDeclaration*>(statementAt(main, {0}))->body.size();
  frontend::insertDefaultConstructors(linked->programs);
  EXPECT_EQ(static_cast<parser::ClassDeclaration*>(statementAt(main, {0}))->body.size(), before);
}

TEST(DefaultConstructors, ClassMapIsSharedAndKeepsTheFirstClassOfAName) {
  auto linked =
      link({{"a.kelv", "module M { class C { } }"}, {"b.kelv", "module M { class C { } }"}, {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  auto* classes = frontend::getProgramInfo(linked->program(0));
  ASSERT_TRUE(classes);
  // The same pointer comes back for both programs, so there is one map for the whole link and not
  // a copy for each file.
  EXPECT_EQ(classes, frontend::getProgramInfo(linked->program(2)));
  ASSERT_EQ(classes->size(), 1u);
  // Of the two clashing classes the map keeps the one in a.kelv, which matches the merged scope
  // keeping the earlier declaration.
  EXPECT_EQ((*classes->find("M.C"))->node, statementAt(linked->program(0), {0, 0}));
  // The second C is not in the map, so it gets no constructor.
  EXPECT_TRUE(defaultConstructorOf(statementAt(linked->program(0), {0, 0})));
  EXPECT_FALSE(defaultConstructorOf(statementAt(linked->program(1), {0, 0})));
}

TEST(MethodOwners, MethodsAndConstructorsNameTheirClass) {
  auto linked = link({{"main.kelv", "class C { void m() { } C() { } class D { void n() { } } } void free() { }"}});
  ASSERT_TRUE(linked);
  // Called explicitly here, after linking; the lookups below read the annotations that it sets.
  frontend::annotateMethodOwners(linked->programs);
  auto& program = linked->program(0);
  auto cls = static_cast<parser::ClassDeclaration*>(statementAt(program, {0}))->getSymbol();
  auto inner = static_cast<parser::ClassDeclaration*>(statementAt(program, {0, 2}))->getSymbol();
  // Turns a missing annotation into null, so that a method without an owner fails the comparison
  // instead of being dereferenced.
  auto ownerOf = [](parser::Node* node) {
    const auto* owner = frontend::global_annotation::findOwnerClass(*node);
    return owner ? *owner : nullptr;
  };
  EXPECT_EQ(ownerOf(statementAt(program, {0, 0})), cls);
  EXPECT_EQ(ownerOf(statementAt(program, {0, 1})), cls);
  // The nearest enclosing class counts: n belongs to D, although D itself lies inside C.
  EXPECT_EQ(ownerOf(statementAt(program, {0, 2, 0})), inner);
  // For a function outside any class the annotation is absent altogether, not present with a null
  // value.
  EXPECT_FALSE(frontend::global_annotation::hasOwnerClass(*statementAt(program, {1})));
}

TEST(LinkHelpers, DeclarationNameNodes) {
  auto program = parseSource("class C { } var v; external e; void f(int p) { } enum E { X }");
  ASSERT_TRUE(program);
  auto* cls = statementAt(*program, {0});
  // The helper returns the name node stored in the declaration itself, so identity is compared,
  // not text.
  EXPECT_EQ(frontend::getDeclarationNameNode(*cls), static_cast<parser::ClassDeclaration*>(cls)->name.get());
  auto* function = static_cast<parser::FunctionDeclaration*>(statementAt(*program, {3}));
  EXPECT_EQ(frontend::getDeclarationNameNode(*function), function->name.get());
  EXPECT_EQ(frontend::getDeclarationNameNode(*function->params[0]),
            static_cast<parser::FormalParameter&>(*function->params[0]).name.get());
  EXPECT_EQ(frontend::getDeclarationNameNode(*statementAt(*program, {1})), nullptr);  // a statement names nothing

  std::shared_ptr<Symbol> current = std::make_shared<Symbol>(Entity, "outer", nullptr);
  // A second reference to the same symbol, kept for the comparison after the guard has gone.
  auto outer = current;
  {
    // The guard clears the variable for the length of the block and puts the saved symbol back
    // when it is destroyed. Whatever was assigned inside, here "inner", is dropped, so nested
    // classes can set their own value without losing the outer one.
    frontend::ScopedClassGuard<> guard(&current);
    EXPECT_FALSE(current);
    current = std::make_shared<Symbol>(Entity, "inner", nullptr);
  }
  EXPECT_EQ(current, outer);
}

}  // namespace
}  // namespace kelv::symbol_table::testing
