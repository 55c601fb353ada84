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
      sources.emplace_back("m" + n + ".kelv", "import App;\nmodule App { class Shape" + n +
                                                  " { } }\nmodule App.M" + n +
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

}  // namespace
}  // namespace kelv::symbol_table::testing
