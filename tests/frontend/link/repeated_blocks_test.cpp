// Many declarations of one module in one file share one member scope; merging must give
// the same scopes, symbols and diagnostics as for declarations spread over files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frontend/link/default_constructors.h"
#include "parser/ast/annotations.h"
#include "tests/frontend/link/link_support.h"

namespace kelv::symbol_table::testing {
namespace {

const char* const kMain = "main();";

// Calls the block with 0 up to count - 1 and joins the results with no separator, so a block has
// to end its own line. With the DistinctClasses block a count of 2 gives one line declaring C0 and
// one declaring C1; a count of 0 gives an empty text.
std::string repeat(int count, const std::function<std::string(int)>& block) {
  std::string text;
  for (int i = 0; i < count; ++i) text += block(i);
  return text;
}

// Keeps the order in which the scope lists its entries, so comparing the result with a list checks
// the order of the members too.
std::vector<std::string> namesOf(const Scope& scope) {
  std::vector<std::string> names;
  for (const auto& entry : scope.symbols->entries()) names.push_back(entry.first);
  return names;
}

struct ShapeCase {
  const char* name;
  std::function<std::string(int)> block;
  std::vector<std::string> mergedMembers;  // of M, in order
  std::vector<std::string> childModules;   // of M
  std::vector<std::string> classes;        // the class map, in order
};

// The lists in kShapes are written out for four blocks, C0 to C3 and N0 to N3, so a change of this
// count has to change them as well.
const int kBlocks = 4;

// In DottedNames, module M.N2 declares M with N2 nested in it, so M still gets one record per
// block, while N2 becomes its member and M.N2 its child module. In SameClass the four blocks
// declare one name in one file, which gives a single member and no error.
const ShapeCase kShapes[] = {
    {"DistinctClasses",
     [](int i) { return "module M { class C" + std::to_string(i) + " { } }\n"; },
     {"C0", "C1", "C2", "C3"},
     {},
     {"M.C0", "M.C1", "M.C2", "M.C3"}},
    {"DottedNames",
     [](int i) { return "module M.N" + std::to_string(i) + " { class C { } }\n"; },
     {"N0", "N1", "N2", "N3"},
     {"M.N0", "M.N1", "M.N2", "M.N3"},
     {"M.N0.C", "M.N1.C", "M.N2.C", "M.N3.C"}},
    {"SameClass", [](int) { return std::string("module M { class C { } }\n"); }, {"C"}, {}, {"M.C"}},
};

class RepeatedBlocks : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RepeatedBlocks, ShareOneMergedScopeWithoutErrors) {
  const ShapeCase& shape = GetParam();
  auto linked = link({{"a.kelv", repeat(kBlocks, shape.block)}, {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto& program = linked->program(0);

  const auto* entry = linked->builder->modules.find("M");
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->records.size(), static_cast<std::size_t>(kBlocks));
  EXPECT_EQ(entry->childModules, shape.childModules);

  auto* first = static_cast<parser::ModuleDeclaration*>(statementAt(program, {0}));
  auto firstModule = std::static_pointer_cast<Module>(first->getSymbol());
  const auto merged = firstModule->mergedScope;
  ASSERT_TRUE(merged);
  EXPECT_NE(merged, firstModule->memberScope);  // several declarations: a scope of its own
  EXPECT_EQ(namesOf(*merged), shape.mergedMembers);
  // The merged scope has to hold the very symbols of the file's member scope, so the lookups are
  // compared as pointers.
  for (const auto& name : shape.mergedMembers) EXPECT_EQ(merged->find(name), firstModule->memberScope->find(name));
  for (int i = 0; i < kBlocks; ++i) {
    auto* declaration = static_cast<parser::ModuleDeclaration*>(statementAt(program, {static_cast<std::size_t>(i)}));
    const auto& record = entry->records[static_cast<std::size_t>(i)];
    EXPECT_EQ(record.declaration, declaration);
    EXPECT_EQ(record.module, declaration->getSymbol());
    EXPECT_EQ(record.module->memberScope, firstModule->memberScope);
    EXPECT_EQ(record.module->mergedScope, merged);
    // Holds for i = 0 as well: the first declaration refers to itself, and the later ones to it.
    EXPECT_EQ(frontend::annotation::getModuleInfoValue(*declaration), first);
  }

  std::vector<std::string> classes;
  for (const auto& [name, cls] : *linked->builder->classes) {
    classes.push_back(name);
    EXPECT_TRUE(cls->memberScope->find("<this>")) << name;
  }
  EXPECT_EQ(classes, shape.classes);
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique
// within the suite, so the name of a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Shapes, RepeatedBlocks, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// "M.x a.kelv:2 b.kelv:1": the member, then where the earlier and the later declaration stand.
std::vector<std::string> describe(const common::ErrorReporter& diagnostics) {
  std::vector<std::string> lines;
  for (const auto& error : diagnostics.errors) {
    const std::string prefix = "Duplicate definition for module member `";
    // With position 0, rfind can match only at the start, so this asks whether the message begins
    // with the prefix. The member is what stands between the backquote that ends the prefix and
    // the next single quote, such as M.x. Any other error keeps its full message, so an unexpected
    // one shows up in the comparison.
    std::string line = error.code == 107 && error.message.rfind(prefix, 0) == 0
                           ? error.message.substr(prefix.size(), error.message.find('\'') - prefix.size())
                           : error.message;
    for (const auto& location : error.locations) {
      line += " " + (location.file ? *location.file : std::string("?")) + ":" + std::to_string(location.startLine);
    }
    lines.push_back(line);
  }
  return lines;
}

struct CollisionCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> sources;
  std::vector<std::string> errors;
};

// One report per pair of colliding scopes, in the order the declarations were registered
// (the reporter keeps one of equal diagnostics).
const CollisionCase kCollisions[] = {
    {"OneFileKeepsTheFirstSilently", {{"a.kelv", "module M { class x { } }\nmodule M { class x { } }\n"}}, {}},
    {"RepeatedBlocksInTwoFiles",
     {{"a.kelv", "module M { class x { } }\nmodule M { class y { } }\n"},
      {"b.kelv", "module M { }\nmodule M {\nclass y { }\n}\nmodule M { class x { } }\n"}},
     {"M.y a.kelv:2 b.kelv:3", "M.x a.kelv:1 b.kelv:5"}},
    {"ThreeFilesInRegistrationOrder",
     {{"a.kelv", "module M { class x { } }\nmodule M { class w { } }\n"},
      {"b.kelv", "module M { }\nmodule M { class x { } class w { } }\n"},
      {"c.kelv", "module M { class w { } }\nmodule M { class x { } }\n"}},
     {"M.x a.kelv:1 b.kelv:2", "M.w a.kelv:2 b.kelv:2", "M.w a.kelv:2 c.kelv:1", "M.x a.kelv:1 c.kelv:2",
      "M.w b.kelv:2 c.kelv:1", "M.x b.kelv:2 c.kelv:2"}},
    {"NestedModulesThroughRepeatedBlocks",
     {{"a.kelv", "module M { module N { class z { } } }\nmodule M.N { class v { } }\n"},
      {"b.kelv", "module M { }\nmodule M.N {\nclass v { } }\nmodule M.N { class z { } }\n"}},
     {"M.N.v a.kelv:2 b.kelv:3", "M.N.z a.kelv:1 b.kelv:4"}},
    {"ModuleAgainstFunction",
     {{"a.kelv", "module M { void f() { } }\nmodule M { }\n"}, {"b.kelv", "module M { }\nmodule M { module f { } }\n"}},
     {"M.f a.kelv:1 b.kelv:2"}},
};

class RepeatedCollisions : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(RepeatedCollisions, ReportEachCollisionOnceInRegistrationOrder) {
  auto sources = GetParam().sources;
  sources.emplace_back("m.kelv", kMain);
  auto linked = link(sources);
  ASSERT_TRUE(linked);
  // Whole lists are compared, so a missing, repeated or misplaced report fails. Three files form
  // the pairs a-b, a-c and b-c, reported in that order; within a pair the later file sets the
  // order. In ThreeFilesInRegistrationOrder b.kelv declares x before w, so a-b gives M.x then M.w,
  // while c.kelv declares w first, so a-c gives M.w then M.x.
  EXPECT_EQ(describe(linked->diagnostics), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Modules, RepeatedCollisions, ::testing::ValuesIn(kCollisions),
                         [](const ::testing::TestParamInfo<CollisionCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(RepeatedBlocks, FunctionsOfRepeatedBlocksJoinOneOverloadSetPerName) {
  auto linked =
      link({{"a.kelv", "module M { void f() { } }\nmodule M { void g() { } }\n"},
            {"b.kelv", "module M { void f(int x) { } }\nmodule M { void f(string s) { } void g(int y) { } }\n"},
            {"m.kelv", kMain}});
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->diagnostics.errors.empty());
  auto a = std::static_pointer_cast<Module>(
      static_cast<parser::ModuleDeclaration*>(statementAt(linked->program(0), {0}))->getSymbol());
  auto b = std::static_pointer_cast<Module>(
      static_cast<parser::ModuleDeclaration*>(statementAt(linked->program(1), {1}))->getSymbol());
  EXPECT_EQ(a->mergedScope, b->mergedScope);
  EXPECT_EQ(namesOf(*a->mergedScope), (std::vector<std::string>{"f", "g"}));
  // Stands for each overload by its syntax node, which can be compared with statementAt: the path
  // {1, 0} is the first statement inside the second top-level statement.
  auto nodes = [](const SymbolSet& set) {
    std::vector<NodeBase*> list;
    for (const auto& function : set) list.push_back(function->node);
    return list;
  };
  auto fa = a->memberScope->find("f");
  auto fb = b->memberScope->find("f");
  ASSERT_EQ(fa->kind, OverloadedKind);
  ASSERT_EQ(fb->kind, OverloadedKind);
  EXPECT_EQ(a->mergedScope->find("f"), fa);
  // Compares addresses: the groups of both files have to lead to one shared set, not to two sets
  // with equal contents.
  EXPECT_EQ(&getOverloadSet(*fa), &getOverloadSet(*fb));
  EXPECT_EQ(nodes(getOverloadSet(*fa)),
            (std::vector<NodeBase*>{statementAt(linked->program(0), {0, 0}), statementAt(linked->program(1), {0, 0}),
                                    statementAt(linked->program(1), {1, 0})}));
  // The group of b.kelv also keeps a set of its own file's overloads, f(int) and f(string), in
  // source order. The shared set above has three, with f() of a.kelv in front.
  EXPECT_EQ(nodes(getOverloadSetDirect(*fb)),
            (std::vector<NodeBase*>{statementAt(linked->program(1), {0, 0}), statementAt(linked->program(1), {1, 0})}));
  auto ga = a->memberScope->find("g");
  auto gb = b->memberScope->find("g");
  ASSERT_EQ(ga->kind, OverloadedKind);
  EXPECT_EQ(&getOverloadSet(*ga), &getOverloadSet(*gb));
  EXPECT_EQ(nodes(getOverloadSet(*gb)),
            (std::vector<NodeBase*>{statementAt(linked->program(0), {1, 0}), statementAt(linked->program(1), {1, 1})}));
}

// The work of merging one module reopened in many files, counted: each file meets only what
// collides with it, so the pairs met grow with the files, not with their pairs, unless every
// pair is an error of its own.
struct ReopenedCase {
  const char* name;
  std::function<std::string(int)> file;           // the i-th file's text
  std::function<std::size_t(std::size_t)> pairs;  // pairs met for n files
  std::function<std::size_t(std::size_t)> errors;
  // Null where the files all declare the same name, since the merged scope then gains no member
  // per file.
  const char* mergedModule;  // whose merged scope sees one member per file
};

// An overload or a nested N is met once for each file after the first, hence n - 1; the classes
// inside N have different names and add nothing. Equal classes meet in every pair of files, and
// each pair is an error with locations of its own.
const ReopenedCase kReopened[] = {
    {"DistinctFunctions", [](int i) { return "module M { void f" + std::to_string(i) + "() { } }"; },
     [](std::size_t) { return std::size_t{0}; }, [](std::size_t) { return std::size_t{0}; }, "M"},
    {"OneOverloadPerFile", [](int i) { return "module M { void f(int a" + std::to_string(i) + ") { } }"; },
     [](std::size_t n) { return n - 1; }, [](std::size_t) { return std::size_t{0}; }, nullptr},
    {"NestedModuleWithDistinctClasses",
     [](int i) { return "module M { module N { class C" + std::to_string(i) + " { } } }"; },
     [](std::size_t n) { return n - 1; }, [](std::size_t) { return std::size_t{0}; }, "M.N"},
    {"SameClassEverywhere", [](int) { return std::string("module M { class C { } }"); },
     [](std::size_t n) { return n * (n - 1) / 2; }, [](std::size_t n) { return n * (n - 1) / 2; }, nullptr},
};

class ReopenedModule : public ::testing::TestWithParam<ReopenedCase> {};

TEST_P(ReopenedModule, MeetsOnlyWhatCollides) {
  const ReopenedCase& shape = GetParam();
  // Two sizes tell linear growth from quadratic: from 8 to 64 files n - 1 goes from 7 to 63, nine
  // times as much, while n * (n - 1) / 2 goes from 28 to 2016, 72 times as much.
  for (const std::size_t files : {std::size_t{8}, std::size_t{64}}) {
    std::vector<std::pair<std::string, std::string>> sources;
    for (std::size_t i = 0; i < files; ++i) sources.emplace_back("f" + std::to_string(i) + ".kelv", shape.file(int(i)));
    sources.emplace_back("m.kelv", kMain);
    auto linked = link(sources);
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->builder->memberPairsMet(), shape.pairs(files)) << files << " files";
    EXPECT_EQ(linked->diagnostics.errors.size(), shape.errors(files)) << files << " files";
    if (!shape.mergedModule) continue;
    const auto* entry = linked->builder->modules.find(shape.mergedModule);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->records.size(), files);
    // Read through the last file's record: the scope has to hold the members of the earlier files
    // too, one from each.
    EXPECT_EQ(namesOf(*entry->records.back().module->mergedScope).size(), files);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReopenedModule, ::testing::ValuesIn(kReopened),
                         [](const ::testing::TestParamInfo<ReopenedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReopenedModule, OverloadsOfEveryFileShareOneSet) {
  std::vector<std::pair<std::string, std::string>> sources;
  const std::size_t files = 16;
  for (std::size_t i = 0; i < files; ++i) {
    sources.emplace_back("f" + std::to_string(i) + ".kelv", "module M { void f(int a" + std::to_string(i) + ") { } }");
  }
  sources.emplace_back("m.kelv", kMain);
  auto linked = link(sources);
  ASSERT_TRUE(linked);
  const auto* entry = linked->builder->modules.find("M");
  ASSERT_TRUE(entry);
  const SymbolSet* shared = nullptr;
  // The first record's set is the reference, and the later ones must be the same object. The
  // sixteen functions each take an int and differ only in the parameter's name, yet the set keeps
  // one entry per file.
  for (const auto& record : entry->records) {
    auto group = record.module->memberScope->find("f");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->kind, OverloadedKind);
    if (!shared) shared = &getOverloadSet(*group);
    EXPECT_EQ(&getOverloadSet(*group), shared);
  }
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->size(), files);
}

}  // namespace
}  // namespace kelv::symbol_table::testing
