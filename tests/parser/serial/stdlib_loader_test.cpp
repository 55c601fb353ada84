#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "parser/ast/parser_annotations.h"
#include "parser/build_symbol_table.h"
#include "parser/parse.h"
#include "parser/serial/ast_post_deserialize.h"
#include "parser/serial/embedded_stdlib.h"
#include "parser/serial/stdlib_loader.h"
#include "parser/serial/stdlib_programs.h"
#include "symbol_table/symbol_table.h"
#include "tests/symbol_table/dump.h"
#include "tree_dump.h"
#ifdef KELV_STDLIB_SOURCE_DIR
#include "stdlib_build.h"
#endif

namespace kelv::parser::testing {
namespace {

class StdlibLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build embeds no standard library";
  }

  static std::string embeddedBytes() {
#ifdef KELV_STDLIB_SOURCE_DIR
    return std::string(reinterpret_cast<const char*>(serial::kEmbeddedStdlibArchive),
                       serial::kEmbeddedStdlibArchiveSize);
#else
    return {};
#endif
  }
};

TEST(StdlibLoaderWithout, LoadsNothingWhenNotEmbedded) {
  if (serial::hasEmbeddedStandardLibrary()) GTEST_SKIP() << "this build embeds the standard library";
  EXPECT_TRUE(serial::loadStandardLibrary().empty());
}

TEST_F(StdlibLoader, LoadsEveryProgramInOrderWithItsOwnPath) {
  const auto programs = serial::loadStandardLibrary();
  const auto& names = serial::stdlibProgramNames();
  ASSERT_EQ(programs.size(), 37u);
  std::set<const std::string*> pathObjects;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    ASSERT_NE(programs[i], nullptr);
    ASSERT_NE(programs[i]->path, nullptr);
    EXPECT_EQ(*programs[i]->path, "/kelvar/stdlib/src/" + names[i] + ".kelv");
    pathObjects.insert(programs[i]->path.get());
    EXPECT_NE(programs[i]->symbolTable, nullptr) << names[i];
  }
  EXPECT_EQ(pathObjects.size(), 37u);
  EXPECT_EQ(names.front(), "Externals/DOM");
}

TEST_F(StdlibLoader, TreesAreLinkedAndCarryNoLocation) {
  const auto programs = serial::loadStandardLibrary();
  // Every library program is a module file whose module declaration hangs off the program.
  for (const auto& program : programs) {
    EXPECT_EQ(program->parent, nullptr);
    ASSERT_FALSE(program->body.empty());
    for (const auto& statement : program->body) {
      EXPECT_EQ(statement->parent, program.get());
      EXPECT_EQ(statement->location, nullptr);
    }
  }
  auto& externals = static_cast<ModuleDeclaration&>(*programs[0]->body[0]);
  ASSERT_EQ(externals.nodeKind(), NodeKind::ModuleDeclaration);
  EXPECT_TRUE(externals.synthesized);
  EXPECT_EQ(externals.name->name, "Externals");
  auto& dom = static_cast<ModuleDeclaration&>(*externals.body[0]);
  EXPECT_EQ(dom.name->name, "DOM");
  EXPECT_EQ(dom.parent, &externals);
  EXPECT_EQ(dom.name->parent, &dom);
}

TEST_F(StdlibLoader, LinkedReadMatchesTheWalk) {
  const std::string bytes = embeddedBytes();
  if (bytes.empty()) GTEST_SKIP() << "the archive bytes are not at hand";
  auto walked = read(bytes);
  createAstPostDeserialize()->run(walked);
  std::istringstream in(bytes, std::ios::binary);
  auto linked = createAstSerializer(false)->deserializeLinked(in);
  EXPECT_EQ(parentLinks(linked), parentLinks(walked));
  // What the loader reads: the same bytes in place.
  auto inPlace = createAstSerializer(false)->deserializeLinked(bytes.data(), bytes.size());
  EXPECT_EQ(parentLinks(inPlace), parentLinks(walked));
  EXPECT_EQ(TreeDump::of(inPlace), TreeDump::of(walked));
}

// Which references stay unresolved was found when the archive was made: loading must give the
// symbol tables and unresolved references that looking each one up gives.
TEST_F(StdlibLoader, LoadedReferencesAreTheLookupsOutcome) {
  const std::string bytes = embeddedBytes();
  if (bytes.empty()) GTEST_SKIP() << "the archive bytes are not at hand";
  const auto loaded = serial::loadStandardLibrary();
  auto lookedUp = createAstSerializer(false)->deserializeLinked(bytes.data(), bytes.size());
  ASSERT_EQ(loaded.size(), lookedUp.size());
  std::size_t unresolved = 0;
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    buildSymbolTable(*lookedUp[i]);
    EXPECT_EQ(symbol_table::testing::dump(*loaded[i]), symbol_table::testing::dump(*lookedUp[i])) << *loaded[i]->path;
    if (const auto* relocate = annotation::RelocateInfo::get(*loaded[i])) unresolved += relocate->firstNodeSet.size();
  }
  EXPECT_GT(unresolved, 0u);
#ifdef KELV_STDLIB_SOURCE_DIR
  // A stale table would only slow the load down: each reference is then looked up.
  EXPECT_EQ(std::vector<std::uint32_t>(serial::kEmbeddedStdlibReferences,
                                       serial::kEmbeddedStdlibReferences + serial::kEmbeddedStdlibReferencesSize),
            stdlib_embed::referenceTable(bytes));
#endif
}

TEST_F(StdlibLoader, EachLoadGivesFreshTrees) {
  const auto first = serial::loadStandardLibrary();
  const auto second = serial::loadStandardLibrary();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first[0].get(), second[0].get());
  EXPECT_NE(first[0]->path, second[0]->path);
  EXPECT_EQ(TreeDump::of(first), TreeDump::of(second));
}

TEST_F(StdlibLoader, WritingTheLoadedTreesGivesTheEmbeddedBytes) {
#ifndef KELV_STDLIB_SOURCE_DIR
  GTEST_SKIP() << "the library build step is not part of this build";
#else
  const std::string bytes = embeddedBytes();
  EXPECT_EQ(write(read(bytes)), bytes);
#endif
}

// The archive in kelvar is the one today's sources produce, and parsing them gives the trees
// that loading gives.
TEST_F(StdlibLoader, EmbeddedArchiveIsTheOneTheSourcesProduce) {
#ifndef KELV_STDLIB_SOURCE_DIR
  GTEST_SKIP() << "the library build step is not part of this build";
#else
  ArchiveNames names;
  EXPECT_TRUE(stdlib_embed::buildStandardLibraryArchive(KELV_STDLIB_SOURCE_DIR, names) == embeddedBytes())
      << "the embedded archive is stale";
  // A stale table would only slow the load down: the reader falls back on the bytes.
  const ArchiveNameLayout layout = layOutNames(names);
  EXPECT_EQ(std::string(serial::kEmbeddedStdlibNameText, layout.text.size()), layout.text);
  EXPECT_EQ(std::vector<std::uint32_t>(serial::kEmbeddedStdlibNameEnds,
                                       serial::kEmbeddedStdlibNameEnds + serial::kEmbeddedStdlibNameCount),
            layout.ends);
  EXPECT_EQ(std::vector<std::uint16_t>(serial::kEmbeddedStdlibNameOrder,
                                       serial::kEmbeddedStdlibNameOrder + serial::kEmbeddedStdlibNameOrderSize),
            layout.order);
  const auto parsed = stdlib_embed::decideForksWithinFiles(stdlib_embed::parseStandardLibrary(KELV_STDLIB_SOURCE_DIR));
  EXPECT_EQ(TreeDump::of(serial::loadStandardLibrary()), TreeDump::of(parsed));
#endif
}

std::size_t forksIn(Program& program) {
  struct Counter : VisitorVisitChildrenByDefault {
    using VisitorVisitChildrenByDefault::visit;
    void visit(GlrForkExpression& node) override {
      ++forks;
      visitChildren(node);
    }
    void visit(GlrForkStatement& node) override {
      ++forks;
      visitChildren(node);
    }
    std::size_t forks = 0;
  } counter;
  program.accept(counter);
  return counter.forks;
}

// No library fork reads a name a user's file could change: each is decided in the archive, and
// the compilation's fork pass skips every library program.
TEST_F(StdlibLoader, EveryLibraryForkIsDecidedInTheArchive) {
  for (const auto& program : serial::loadStandardLibrary()) {
    EXPECT_EQ(forksIn(*program), 0u) << *program->path;
    const auto* relocate = annotation::RelocateInfo::get(*program);
    ASSERT_NE(relocate, nullptr);
    EXPECT_FALSE(relocate->hasForks) << *program->path;
  }
}

// Only the programs whose every fork reads names of their own inner scopes are archived decided;
// the others keep every fork, as parsed, for each compilation's link.
TEST(StdlibBuild, DecidesOnlyTheForksNoOtherFileCanChange) {
#ifndef KELV_STDLIB_SOURCE_DIR
  GTEST_SKIP() << "the library build step is not part of this build";
#else
  const std::vector<std::pair<const char*, std::size_t>> cases = {
      // a file-level class T (declared after its use, or the parser would not fork), then a
      // generic parameter T, then both in one file
      {"class C { void f(external b) { var y = (T)(b); } }\nclass T { }\n", 1},
      {"class C<T> { void f(external b) { var y = (T)(b); var z = unsafe_cast<T>(b); } }\n", 0},
      {"class C<U> { void f(external b) { var y = unsafe_cast<U>(b); var z = (T)(b); } }\nclass T { }\n", 2},
  };
  std::vector<std::unique_ptr<Program>> programs;
  for (const auto& [source, kept] : cases) {
    programs.push_back(parseShared(source, std::make_shared<std::string>("lib.kelv"),
                                   LibrarySourceOption | NoSymbolTablesOption));
  }
  const Program* undecided = programs[0].get();
  const auto decided = stdlib_embed::decideForksWithinFiles(std::move(programs));
  ASSERT_EQ(decided.size(), cases.size());
  EXPECT_EQ(decided[0].get(), undecided);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(forksIn(*decided[i]), cases[i].second) << cases[i].first;
#endif
}

}  // namespace
}  // namespace kelv::parser::testing
