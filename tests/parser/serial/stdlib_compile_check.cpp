// The compiler appends the embedded library behind the user's programs at every compile.
// Built apart from serial_tests so that the serializer's tests do not wait on the compiler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "compiler/compiler.h"
#include "parser/ast/nodes.h"
#include "parser/serial/stdlib_programs.h"

namespace kelv::compiler {
namespace {

// Runs the compiler on an empty user source and checks which programs come out. Two tests work in
// process: parseOnly() must leave the user's program first and then one program per library name
// in list order, or the user's program alone once disableStandardLibrary() has been called before
// the parse. The last test starts the kelvar executable through the shell and judges it by exit
// status and printed text.
TEST(StdlibInCompile, EveryCompileAppendsTheWholeLibraryInOrder) {
  const std::vector<SourceFile> files{{"/tmp/empty.kelv", "", false}};
  const auto& names = parser::serial::stdlibProgramNames();
  const parser::Program* firstLibraryProgram = nullptr;
  for (int compile = 0; compile < 2; ++compile) {
    auto compiler = ICompiler::create();
    ASSERT_TRUE(compiler->parseOnly(files, 0));
    const auto& programs = compiler->getPrograms();
    // Must stop the test on a mismatch, because the loop below indexes up to names.size(): 37
    // names need 38 programs.
    ASSERT_EQ(programs.size(), 1 + names.size());
    EXPECT_EQ(*programs[0]->path, "/tmp/empty.kelv");
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(*programs[i + 1]->path, parser::serial::stdlibProgramPath(names[i]));
    }
    EXPECT_NE(programs[1].get(), firstLibraryProgram);  // trees of this compile alone
    firstLibraryProgram = programs[1].get();
  }
}

TEST(StdlibInCompile, WithoutTheLibraryOnlyTheUserProgramsRemain) {
  auto compiler = ICompiler::create();
  compiler->disableStandardLibrary();
  ASSERT_TRUE(compiler->parseOnly({{"/tmp/empty.kelv", "", false}}, 0));
  EXPECT_EQ(compiler->getPrograms().size(), 1u);
}

TEST(StdlibInCompile, KelvarCompilesAnEmptySource) {
  const std::string dir = ::testing::TempDir();
  const std::string input = dir + "/stdlib_empty.kelv";
  std::ofstream(input).close();
  const std::string log = dir + "/stdlib_empty.log";
  // The order matters: stdout goes to the log first, then 2>&1 sends stderr to the same place.
  const std::string command = std::string(KELVAR_PATH) + " " + input + " > " + log + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream printed(log);
  const std::string text((std::istreambuf_iterator<char>(printed)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("(0) errors"), std::string::npos) << text;
  std::remove(input.c_str());
  // Removal results are ignored, so an output that was not written fails nothing here.
  std::remove((input + ".js").c_str());
  std::remove(log.c_str());
}

}  // namespace
}  // namespace kelv::compiler
