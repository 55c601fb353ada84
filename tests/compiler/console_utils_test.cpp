/*
 * Checks the command line's helpers: which names count as sources, how the output file is named,
 * how directories are searched, and how diagnostics and the summary are laid out. The search tests
 * work on real files in a temporary directory. The printer tests write to string streams, with a
 * style that does nothing where only layout matters and one that writes colour changes as markers
 * where colour matters too.
 */
#include "compiler/console_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelv::compiler::ConsoleUtils {
namespace {

TEST(SourceExtensions, CaseInsensitiveAndNeedANameBeforeThem) {
  // A name needs a dot with something before it: "akelv" has no dot and ".kelv" has nothing in
  // front.
  const std::pair<const char*, bool> cases[] = {
      {"app.KELV", true}, {"app.Kelvar", true}, {"dir/x.klv", true}, {"app.kelv.txt", false},
      {"kelv", false},    {".kelv", false},     {"a.kelvx", false},  {"akelv", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(hasSourceExtension(name), expected) << name;
  EXPECT_TRUE(hasExtension("x.KELV", "kelv"));
  EXPECT_FALSE(hasExtension("kelv", ".kelv"));
  // An empty extension matches no name.
  EXPECT_FALSE(hasExtension("x.kelv", ""));
}

TEST(SourceExtensions, StripAndOutputNames) {
  EXPECT_EQ(stripSourceExtension("/s/app.KELV", sourceExtensions()), "/s/app");
  EXPECT_EQ(stripSourceExtension("/s/notes.txt", sourceExtensions()), "/s/notes.txt");
  // A recognized extension is replaced by ".kelv.js"; any other, as in the next line, is kept and
  // gets ".js" added.
  EXPECT_EQ(getOutputFileName(std::nullopt, {"/s/app.KELV"}), "/s/app.kelv.js");
  EXPECT_EQ(getOutputFileName(std::nullopt, {"/s/notes.txt"}), "/s/notes.txt.js");
  // Several inputs, or none, give no single name to derive from, so a fixed relative name is used.
  EXPECT_EQ(getOutputFileName(std::nullopt, {"/s/a.kelv", "/s/b.kelv"}), "app.kelv.js");
  EXPECT_EQ(getOutputFileName(std::nullopt, {}), "app.kelv.js");
  EXPECT_EQ(getOutputFileName(std::string("/o/x.js"), {"/s/a.kelv"}), "/o/x.js");
}

// Gives each test its own empty directory and removes it with all its contents afterwards.
class SourceSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kelv-search-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { [[maybe_unused]] int r = std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(SourceSearch, FindsSourcesAtAnyDepthJoinedWithTheGivenText) {
  ASSERT_EQ(mkdir((dir_ + "/a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir_ + "/a/b").c_str(), 0700), 0);
  std::ofstream(dir_ + "/a/b/c.kelv") << "";
  std::ofstream(dir_ + "/a/d.txt") << "";
  // Has a name before its last dot, so it counts as a source although it is hidden.
  std::ofstream(dir_ + "/a/.hidden.klv") << "";
  EXPECT_EQ(listDirectory(dir_ + "/a"), (std::vector<std::string>{dir_ + "/a/.hidden.klv", dir_ + "/a/b/c.kelv"}));
  // A slash at the end of the given text must not be doubled in the results.
  EXPECT_EQ(listDirectory(dir_ + "/a/"), (std::vector<std::string>{dir_ + "/a/.hidden.klv", dir_ + "/a/b/c.kelv"}));
}

TEST_F(SourceSearch, MissingDirectoryNamesItself) {
  try {
    listDirectory(dir_ + "/none");
    // Reached only if no exception came; without it a silent return would pass.
    FAIL();
  } catch (const ErrListDir& error) {
    EXPECT_EQ(error.path, dir_ + "/none");
    EXPECT_EQ(std::string(error.what()), "Can't get list of dir: " + dir_ + "/none");
  }
}

// Records colour changes as markers so that the layout and the colouring can be checked together.
class RecordingStyle : public ConsoleStyle {
 public:
  // Keeps a reference, so the stream must outlive the style.
  explicit RecordingStyle(std::ostream& out) : out_(out) {}
  void prepare() override {}
  void setForeground(Color c) override { out_ << "<f" << c << ">"; }
  void setBackground(Color c) override { out_ << "<b" << c << ">"; }
  void reset() override { out_ << "<r>"; }

 private:
  std::ostream& out_;
};

TEST(Printer, WarningsFirstAlignedLocationsAndAmbiguousNames) {
  // Two inputs share the base name app.kelv, so their full paths are added in brackets; main.kelv
  // is unique and stays short.
  auto a1 = std::make_shared<std::string>("/x/app.kelv");
  auto a2 = std::make_shared<std::string>("/y/app.kelv");
  auto unique = std::make_shared<std::string>("/x/main.kelv");
  common::ErrorReporter reporter;
  reporter.report(diag::Undeclared, {{3, 4, 3, 5, a1, false}, {7, 0, 7, 1, unique, false}}, arg::symbol("x"));
  // Plain messages are skipped by printDiagnostics, but printSummary still counts them, as the
  // next test shows.
  reporter.addErrorMessage("Parse Error: not printed here");
  // Reported last but printed first, since warnings come before errors.
  reporter.report(diag::ImplicitBoolConversion, {{2, 1, 2, 2, a2, false}});
  std::ostringstream plain, coloured;
  struct NoStyle : ConsoleStyle {
    void prepare() override {}
    void setForeground(Color) override {}
    void setBackground(Color) override {}
    void reset() override {}
  } none;
  const std::set<std::string> inputs = {"/x/app.kelv", "/y/app.kelv", "/x/main.kelv"};
  printDiagnostics(reporter, plain, none, inputs);
  EXPECT_EQ(plain.str(),
            "[ WARNING ] KELVW0013: Expected 'bool' expression. Implicit conversion inserted at line 2 char 1 at "
            "app.kelv (/y/app.kelv)\n"
            "[  ERROR  ] KELVE0001: `x' has not been declared at line 3 char 4 at app.kelv (/x/app.kelv)\n"
            "                                                 at line 7 char 0 at main.kelv\n");
  RecordingStyle recording(coloured);
  printDiagnostic(reporter.errors[0], {}, coloured, recording);
  // The 18 characters are the colour marker (4), the label (11) and the reset (3), so the colour
  // ends right after the label.
  EXPECT_EQ(coloured.str().substr(0, 18), "<f3>[  ERROR  ]<r>");
}

TEST(Printer, SummaryLines) {
  common::ErrorReporter reporter;
  std::ostringstream out;
  RecordingStyle style(out);
  printSummary(out, reporter, style);
  EXPECT_EQ(out.str(), "<f5><b1> OK <r> (<f1>0<r>) errors and (<f1>0<r>) warnings\n");
  reporter.addErrorMessage("a");
  reporter.addErrorMessage("b");
  reporter.report(diag::ImplicitBoolConversion, {});
  // Drops the first summary so that the next check sees only the second.
  out.str("");
  printSummary(out, reporter, style);
  EXPECT_EQ(out.str(), "<f5><b3>  FAILED   <r> (<f3>2<r>) errors and (<f2>1<r>) warnings\n");
}

TEST(Printer, AmbiguousNamesAreCaseSensitive) {
  // X.kelv differs from x.kelv in case alone and so is not ambiguous; the result holds full paths,
  // not base names.
  const auto ambiguous = collectAmbiguousBaseNames({"/a/x.kelv", "/b/x.kelv", "/c/X.kelv"});
  EXPECT_EQ(ambiguous, (std::unordered_set<std::string>{"/a/x.kelv", "/b/x.kelv"}));
}

}  // namespace
}  // namespace kelv::compiler::ConsoleUtils
