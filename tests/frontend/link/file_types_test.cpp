/*
 * Checks how each program is classified and which one becomes the main file. Files with top-level
 * code come first, then those with initialized externals, then those with declarations only; a
 * file containing a module is never chosen. A table covers kinds, choice and error codes, and
 * separate tests cover the messages, their locations and the per-statement query. In each of them
 * compute must run before a program's kind is asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/frontend/link/link_support.h"

namespace kelv::symbol_table::testing {
namespace {

using frontend::FileType;

// One row of the table: sources[i] must be classified as kinds[i], so both lists have the same
// length, and mainIndex counts in the same order.
struct FileTypesCase {
  // Becomes part of the generated test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::vector<std::string> sources;
  std::vector<std::uint32_t> kinds;
  int mainIndex;  // -1: none
  // Codes in the order reported: 301 when no file can be the main file, 302 when several hold
  // top-level code.
  std::vector<std::uint32_t> errors;
};

// In ModuleAfterCodeMakesAModuleFile the first file starts with f(), yet the module after it
// decides its kind, leaving g() in the second file as the main code at index 1. With several main
// files the first is still chosen, alongside the error.
const FileTypesCase kCases[] = {
    {"NoProgramsHaveNoMainFile", {}, {}, -1, {301}},
    {"ImportsAndEmptyStatementsOnly", {"import Foo; ;"}, {FileType::DeclarationsOnly}, 0, {}},
    {"EmptyFileIsDeclarationsOnly", {""}, {FileType::DeclarationsOnly}, 0, {}},
    {"ModuleAfterCodeMakesAModuleFile", {"f(); module M { }", "g();"}, {FileType::Module, FileType::Main}, 1, {}},
    {"ModifierWrappedModuleMakesAModuleFile", {"public module M { }"}, {FileType::Module}, -1, {301}},
    {"CodeAfterInitializedExternalIsMain", {"external a = 1; f();"}, {FileType::Main}, 0, {}},
    {"UninitializedExternalsAreDeclarations",
     {"external a, b;", "external c, d = 1;"},
     {FileType::DeclarationsOnly, FileType::InitializedExternals},
     1,
     {}},
    {"FirstOfSeveralInitializedExternalFilesWins",
     {"external a = 1;", "external b = 2;"},
     {FileType::InitializedExternals, FileType::InitializedExternals},
     0,
     {}},
    {"CodeBeatsEarlierCandidates",
     {"", "external a = 1;", "module M { }", "f();"},
     {FileType::DeclarationsOnly, FileType::InitializedExternals, FileType::Module, FileType::Main},
     3,
     {}},
    {"ModuleFilesOnly", {"module A { }", "module B { }"}, {FileType::Module, FileType::Module}, -1, {301}},
    {"SeveralMainFilesReportedFirstChosen",
     {"f();", "module M { }", "g();", "h();"},
     {FileType::Main, FileType::Module, FileType::Main, FileType::Main},
     0,
     {302}},
};

class FileTypes : public ::testing::TestWithParam<FileTypesCase> {};

TEST_P(FileTypes, KindsAndMainFile) {
  const auto& param = GetParam();
  std::vector<std::pair<std::string, std::string>> sources;
  for (std::size_t i = 0; i < param.sources.size(); ++i) {
    // Files are named f0.kelv, f1.kelv and so on by their position in the row.
    sources.emplace_back("f" + std::to_string(i) + ".kelv", param.sources[i]);
  }
  auto linked = parseAll(sources);
  ASSERT_TRUE(linked);
  auto fileTypes = frontend::IFileTypes::create(false);
  fileTypes->compute(linked->diagnostics, linked->programs);
  std::vector<std::uint32_t> kinds;
  for (auto& program : linked->programs) kinds.push_back(fileTypes->getFileType(*program));
  EXPECT_EQ(kinds, param.kinds);
  // An index of -1 becomes null, and the loop below then requires isMainFile to deny every
  // program.
  parser::Program* expectedMain = param.mainIndex < 0 ? nullptr : linked->programs[param.mainIndex].get();
  EXPECT_EQ(fileTypes->getMainFile(), expectedMain);
  for (auto& program : linked->programs) EXPECT_EQ(fileTypes->isMainFile(*program), program.get() == expectedMain);
  EXPECT_EQ(linked->errorCodes(), param.errors);
}

INSTANTIATE_TEST_SUITE_P(Programs, FileTypes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileTypesCase>& info) {
                           return std::string(info.param.name);
                         });

// The single error lists all the competing files in program order; lib.kelv lies between them and
// must not appear.
TEST(FileTypesDiagnostics, SeveralMainFilesCarryEveryLocationInOrder) {
  auto linked =
      parseAll({{"one.kelv", "f();"}, {"lib.kelv", "module M { }"}, {"two.kelv", "g();"}, {"three.kelv", "h();"}});
  ASSERT_TRUE(linked);
  auto fileTypes = frontend::IFileTypes::create(false);
  fileTypes->compute(linked->diagnostics, linked->programs);
  ASSERT_EQ(linked->diagnostics.errors.size(), 1u);
  const auto& error = linked->diagnostics.errors[0];
  EXPECT_EQ(error.message,
            "More than one \"main file\" detected. Only one \"main file\" is allowed as the application entry point");
  std::vector<std::string> files;
  // A location without a file becomes an empty string, so the comparison fails instead of a null
  // pointer being read.
  for (const auto& location : error.locations) files.push_back(location.file ? *location.file : "");
  EXPECT_EQ(files, (std::vector<std::string>{"one.kelv", "two.kelv", "three.kelv"}));
}

TEST(FileTypesDiagnostics, MissingMainFileHasNoLocation) {
  auto linked = parseAll({{"lib.kelv", "module M { }"}});
  ASSERT_TRUE(linked);
  auto fileTypes = frontend::IFileTypes::create(true);
  fileTypes->compute(linked->diagnostics, linked->programs);
  ASSERT_EQ(linked->diagnostics.errors.size(), 1u);
  EXPECT_EQ(linked->diagnostics.errors[0].message,
            "No main file provided. Please provide a \"main file\" as the application entry point");
  EXPECT_TRUE(linked->diagnostics.errors[0].locations.empty());
}

TEST(FileTypesQueries, ModuleBodyStatementsLookThroughModifiers) {
  // Five statements give five answers: the modified module, the external, the import and the empty
  // statement may stand in a module file, the call may not. The query needs no earlier compute.
  auto program = parseSource("public module M { } external a; import X; ; f();");
  ASSERT_TRUE(program);
  auto fileTypes = frontend::IFileTypes::create(false);
  std::vector<bool> answers;
  for (const auto& statement : program->body) answers.push_back(fileTypes->isModuleBodyStatement(*statement));
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));

  // This program was never passed to compute, so asking for its kind throws rather than returning
  // a default.
  auto unseen = parseSource("f();");
  EXPECT_THROW(fileTypes->getFileType(*unseen), std::out_of_range);
}

}  // namespace
}  // namespace kelv::symbol_table::testing
