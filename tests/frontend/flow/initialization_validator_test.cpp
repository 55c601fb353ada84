#include "tests/frontend/flow/flow_support.h"

namespace kelv::frontend::testing {
namespace {

constexpr std::uint32_t kLibrarySource = parser::LibrarySourceOption;

// What the compiler object decides: a warning leaves the flow checks on, an error does not.
TEST(FlowCheckDriver, RunsAfterWarningsButNotAfterErrors) {
  auto run = prepare({{"a.kelv", "var x;\nvar b = x == 1;\n"}});
  ASSERT_TRUE(run);
  run->diagnostics.report(diag::ImplicitBoolConversion, {});
  ASSERT_TRUE(IInitializationValidator::appliesAfter(run->diagnostics));
  validate(*run);
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{{6000, "Variable `x' is not initialized", "1:4"}}));

  common::ErrorReporter failed;
  failed.report(diag::VariableNotInitialized, {}, arg::fqn("y"));
  EXPECT_FALSE(IInitializationValidator::appliesAfter(failed));
}

// Each validator sees the whole program before the next; programs in vector order.
TEST(FlowCheckDriver, ValidatesEveryUserProgramInOrder) {
  auto run = prepare({{"a.kelv",
                       "module A {\n  class C {\n    static int s;\n    int f;\n    C() { }\n  }\n"
                       "  int g() { }\n}\n"},
                      {"b.kelv", "int x;\n"}});
  ASSERT_TRUE(run);
  validate(*run);
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{
                               {6010, "Not all paths return a value for function `A.g'", "7:2"},
                               {6001, "Field `A.C.f' is not initialized", "4:8"},
                               {6001, "Field `A.C.s' is not initialized", "3:15"},
                               {6000, "Variable `x' is not initialized", "1:4"},
                           }));
}

// A library program is skipped on its own: the user programs after it are still checked.
TEST(FlowCheckDriver, SkipsLibraryProgramsOneByOne) {
  auto library = prepare({{"lib.kelv", "module L {\n  int g() { }\n}\n"}}, kLibrarySource);
  auto run = prepare({{"a.kelv", "int x;\n"}, {"b.kelv", "module B {\n  int h() { }\n}\n"}});
  ASSERT_TRUE(library && run);
  run->programs.insert(run->programs.begin() + 1, std::move(library->programs.front()));
  validate(*run);
  EXPECT_EQ(run->errors(), (std::vector<Diagnostic>{
                               {6000, "Variable `x' is not initialized", "1:4"},
                               {6010, "Not all paths return a value for function `B.h'", "2:2"},
                           }));
}

TEST(FlowCheckDriver, NothingToValidate) {
  auto run = prepare({});
  ASSERT_TRUE(run);
  const std::size_t before = run->diagnostics.errors.size();  // linking found no main file
  validate(*run);
  EXPECT_EQ(run->diagnostics.errors.size(), before);
}

}  // namespace
}  // namespace kelv::frontend::testing
