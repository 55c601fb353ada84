#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/frontend/link/full_link.h"

namespace kelv::symbol_table::testing {
namespace {

// One module reopened in every file, each file's module naming its classes alike, as real
// programs do: the table hits the import resolution sorts grow with the files, not with the
// files squared (each name once hit in every file's table).
TEST(LinkerCost, HitsSortedGrowLinearlyWithFilesReopeningOneModule) {
  auto hitsFor = [](int files) {
    std::vector<std::pair<std::string, std::string>> sources;
    for (int i = 0; i < files; ++i) {
      const std::string n = std::to_string(i);
      sources.emplace_back("m" + n + ".kelv", "import App;\nmodule App { class Shape" + n + " { } }\nmodule App.M" + n +
                                                  " { class Shape { } class Box { } void run() { } }");
    }
    sources.emplace_back("main.kelv", "import App;\nvar total = 1;");
    auto linked = linkAll(sources);
    EXPECT_TRUE(linked && linked->diagnostics.errors.empty()) << (linked ? linked->messages().front() : "");
    return linked ? linked->linker->candidateHitsSorted() : 0;
  };
  const std::size_t small = hitsFor(50);
  const std::size_t large = hitsFor(200);
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 4 * small + 4 * 50) << small << " " << large;
}

// A module every file imports, and of two parts, as the library's are: each file's import
// scope takes its head, which changes what that head denotes in one table only. The hits made
// for the head, its members and those of its inner module grow with the files, not with the
// files squared; and names written plainly, qualified and through the inner module still
// resolve in every file.
TEST(LinkerCost, HeadHitsGrowLinearlyWithFilesImportingOneModule) {
  auto hitsFor = [](int files) {
    std::vector<std::pair<std::string, std::string>> sources;
    sources.emplace_back("lib.kelv", "module Lib { class Box { } class Tag { } }\nmodule Lib.Inner { class Cell { } }");
    for (int i = 0; i < files; ++i) {
      const std::string n = std::to_string(i);
      sources.emplace_back("m" + n + ".kelv", "import Lib;\nimport Lib.Inner;\nmodule App.M" + n +
                                                  " { class Shape { Box a; Lib.Tag b; Cell c; Lib.Inner.Cell d; } }");
    }
    sources.emplace_back("main.kelv", "import App;\nvar total = 1;");
    auto linked = linkAll(sources);
    EXPECT_TRUE(linked && linked->diagnostics.errors.empty()) << (linked ? linked->messages().front() : "");
    if (!linked) return std::size_t{0};
    for (std::size_t p = 1; p + 1 < linked->programs.size(); ++p) {
      for (auto* type : nodesOf<parser::IdentifierType>(*linked->programs[p])) {
        if (!type->member && (type->name == "Box" || type->name == "Cell")) {
          EXPECT_NE(frontend::global_annotation::getSymbol(*type), nullptr) << "file " << p << " " << type->name;
        }
      }
    }
    return linked->linker->headHitsMade();
  };
  const std::size_t small = hitsFor(50);
  const std::size_t large = hitsFor(200);
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 4 * small + 4 * 50) << small << " " << large;
}

// Each file's import scope takes the heads of its imports: which table that scope belongs to,
// and what the table held for the head, are found without a walk over every table, so that
// the entries looked at grow with the files, not with the files squared.
TEST(LinkerCost, ImportScopeSearchesGrowLinearlyWithFilesImportingModules) {
  auto searchedFor = [](int files) {
    std::vector<std::pair<std::string, std::string>> sources;
    sources.emplace_back("lib.kelv", "module Lib { class Box { } }\nmodule Util { class Tag { } }");
    for (int i = 0; i < files; ++i) {
      const std::string n = std::to_string(i);
      sources.emplace_back("m" + n + ".kelv",
                           "import Lib;\nimport Util;\nmodule App.M" + n + " { class Shape { Box a; Tag b; } }");
    }
    sources.emplace_back("main.kelv", "import App;\nvar total = 1;");
    auto linked = linkAll(sources);
    EXPECT_TRUE(linked && linked->diagnostics.errors.empty()) << (linked ? linked->messages().front() : "");
    return linked ? linked->linker->importScopeEntriesSearched() : 0;
  };
  const std::size_t small = searchedFor(50);
  const std::size_t large = searchedFor(200);
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 4 * small + 4 * 50) << small << " " << large;
}

}  // namespace
}  // namespace kelv::symbol_table::testing
