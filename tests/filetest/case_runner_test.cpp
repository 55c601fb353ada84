/*
 * Exercises runCase from end to end on cases written to a scratch folder. The fixture makes a new
 * folder for each test, sets up the options and removes the folder afterwards; a test writes its
 * sources, calls run and then checks the result, the text in `report_` and, for updates, the file
 * on disk. The tests start the kelvar binary named by the build, except the one that puts a shell
 * script in its place. Exact console texts are part of the checks, so a reworded compiler message
 * shows up here.
 */
#include "tests/filetest/case_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "tests/e2e/process.h"
#include "tests/filetest/case_file.h"

namespace kelv::filetest {
namespace {

std::string nodeBinary() {
  const std::string node = NODE_BIN_DEFAULT;
  // A path containing NOTFOUND means that the build found no Node.js. The empty string then makes
  // the runner leave out the Node.js run.
  return node.find("NOTFOUND") == std::string::npos ? node : std::string();
}

class CaseRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = e2e::makeScratchDirectory("kelv-filetest-test");
    ASSERT_FALSE(dir_.empty());
    options_.kelvar = KELVAR_BIN_DEFAULT;
    options_.node = nodeBinary();
  }
  void TearDown() override { e2e::removeDirectory(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // Lets a test name a file in a folder that does not exist yet, such as "both/one/main.kelv".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    e2e::writeFile(path, text);
    return path;
  }

  // Runs the case and keeps its report in `report_`.
  bool run(const std::string& path) {
    std::ostringstream out;
    // The name differs from the path, so the reports start with "topic/case (PATH)" rather than
    // the path alone.
    const bool passed = runCase(path, "topic/case", options_, out);
    report_ = out.str();
    return passed;
  }

  // A stand-in compiler whose script prints `hi` and `there`, and whose -e prints `thar` for `there`.
  void useScriptedCompiler() {
    // The spaces around $* let the pattern match -e as a whole word, also at the end of the
    // arguments. The "args:" line comes before the summary, so it shows in the compile section but
    // is cut from the output of the -e run. out.js lands in the working directory, which is the
    // runner's scratch folder.
    options_.kelvar = write("fake-kelvar",
                            "#!/bin/sh\n"
                            "echo \"args: $*\"\n"
                            "case \" $* \" in *' -e '*) echo ' OK  (0) errors and (0) warnings'; echo hi; echo thar;"
                            " exit 0;; esac\n"
                            "printf 'console.log(\"hi\");\\nconsole.log(\"there\");\\n' > out.js\n"
                            "echo ' OK  (0) errors and (0) warnings'\n");
    ::chmod(options_.kelvar.c_str(), 0700);
  }

  std::string dir_;
  RunnerOptions options_;
  std::string report_;
};

// The first line, "z = )" and its newline, is 6 characters long; a test below skips exactly that
// many to put another program above the same expectations.
const char kUnexpectedParen[] =
    "z = )\n\n"
    "// ---- compile: exit 1 ----\n"
    "// Parse Error: Line 1: Unexpected token ) (input.kelv)\n"
    "//   FAILED    (1) errors and (0) warnings\n";

TEST_F(CaseRunner, PassesWhenTheConsoleMatches) {
  EXPECT_TRUE(run(write("input.kelv", kUnexpectedParen))) << report_;
  EXPECT_EQ(report_, "PASS topic/case (" + dir_ + "/input.kelv)\n");
}

TEST_F(CaseRunner, AFailureShowsTheDiffAndHowToAccept) {
  // Only the offending token changes, from ) to ;, so the diff has one line replaced between two
  // that stay.
  write("input.kelv", std::string("z = ;\n") + (kUnexpectedParen + 6));
  EXPECT_FALSE(run(dir_ + "/input.kelv"));
  EXPECT_EQ(report_, "FAIL topic/case (" + dir_ +
                         "/input.kelv)\n"
                         "The compiler's console or exit code differs:\n"
                         "--- expected\n+++ kelvar\n"
                         "@@ -1,3 +1,3 @@\n"
                         " // ---- compile: exit 1 ----\n"
                         "-// Parse Error: Line 1: Unexpected token ) (input.kelv)\n"
                         "+// Parse Error: Line 1: Unexpected token ; (input.kelv)\n"
                         " //   FAILED    (1) errors and (0) warnings\n"
                         "After checking the new results, accept them with: scripts/update-file-tests.sh topic/case\n");
}

TEST_F(CaseRunner, ExpectedOutputThatIsNotPrintedFailsReadably) {
  write("input.kelv",
        "external console;\n\n"
        "// ---- compile: exit 0 ----\n"
        "//  OK  (0) errors and (0) warnings\n"
        "// ---- run: exit 0 ----\n"
        "// hello\n");
  EXPECT_FALSE(run(dir_ + "/input.kelv"));
  // A run that prints nothing and exits 0 has no section lines, so the new side of the hunk is
  // empty, "+0,0", and the header is shown as removed along with "hello".
  const std::string missing = "@@ -1,2 +0,0 @@\n-// ---- run: exit 0 ----\n-// hello\n";
  EXPECT_NE(report_.find("under `kelvar -e' differs:\n--- expected\n+++ kelvar -e\n" + missing), std::string::npos)
      << report_;
  if (!options_.node.empty()) {
    EXPECT_NE(report_.find("under `node out.js' differs:\n--- expected\n+++ node out.js\n" + missing),
              std::string::npos)
        << report_;
  }
  // The compile section matches, so the report must blame the runs alone.
  EXPECT_EQ(report_.find("console or exit code"), std::string::npos) << report_;
}

TEST_F(CaseRunner, UpdateWritesTheExpectationsUntilARerunAgrees) {
  // The end of input lies past the expectations, so its line moves with them.
  const std::string path = write("input.kelv", "f(\n");
  options_.update = true;
  // Passing here means that the comparison made after the rewrite found no difference.
  EXPECT_TRUE(run(path)) << report_;
  const std::string updated = e2e::readFile(path);
  EXPECT_EQ(updated,
            "f(\n\n"
            "// ---- compile: exit 1 ----\n"
            "// Parse Error: Line 6: Unexpected end of input (input.kelv)\n"
            "//   FAILED    (1) errors and (0) warnings\n");
  options_.update = false;
  // A plain run without the update must agree with the file just written.
  EXPECT_TRUE(run(path)) << report_;

  // A wrong expectation is replaced, the program above it kept byte for byte.
  write("input.kelv", "x = 1;\r\n  z = ;   \n// ---- compile: exit 0 ----\n// wrong\n");
  options_.update = true;
  EXPECT_TRUE(run(path)) << report_;
  // The carriage return inside the program survives, while the spaces behind the last statement
  // are trimmed before the blank line is added. The wrong section is gone, as the program ends
  // where the first section header stood.
  EXPECT_EQ(e2e::readFile(path),
            "x = 1;\r\n  z = ;\n\n"
            "// ---- compile: exit 1 ----\n"
            "// Parse Error: Line 2: Unexpected token ; (input.kelv)\n"
            "//   FAILED    (1) errors and (0) warnings\n");
}

TEST_F(CaseRunner, PendingCasesMustFailAndAreNotUpdated) {
  const std::string failing =
      "// pending: the message is wrong on purpose\nz = ;\n\n"
      "// ---- compile: exit 1 ----\n// no such message\n";
  const std::string path = write("input.kelv", failing);
  // The update is on to show that a pending case keeps its file; the last check compares it with
  // the original text.
  options_.update = true;
  EXPECT_TRUE(run(path)) << report_;
  EXPECT_EQ(report_.find("PENDING topic/case (" + path + "): fails as expected (the message is wrong on purpose)\n"),
            0u)
      << report_;
  // The diff is printed for a pending case too, so the present output can be seen while it counts
  // as passed.
  EXPECT_NE(report_.find("+// Parse Error: Line 2: Unexpected token ; (input.kelv)\n"), std::string::npos) << report_;
  EXPECT_EQ(e2e::readFile(path), failing);

  options_.update = false;
  // These expectations match what the compiler prints, so the case no longer fails and its pending
  // line becomes the error.
  write("input.kelv",
        "// pending: fixed meanwhile\nz = )\n\n"
        "// ---- compile: exit 1 ----\n"
        "// Parse Error: Line 2: Unexpected token ) (input.kelv)\n"
        "//   FAILED    (1) errors and (0) warnings\n");
  EXPECT_FALSE(run(path));
  EXPECT_EQ(report_, "FAIL topic/case (" + path + "): the case passes now; remove its `// pending:' line\n");
}

TEST_F(CaseRunner, AFolderIsOneCaseWithItsExpectationsInTheLastFile) {
  // Two main files of one name: the console adds each one's path, relative to the case.
  write("both/one/main.kelv", "start();\n");
  write("both/two/main.kelv", "run();\n");
  options_.update = true;
  EXPECT_TRUE(run(dir_ + "/both")) << report_;
  // two/main.kelv sorts last and takes the expectations; the other source must stay as it was.
  EXPECT_EQ(e2e::readFile(dir_ + "/both/one/main.kelv"), "start();\n");
  const std::string last = e2e::readFile(dir_ + "/both/two/main.kelv");
  EXPECT_NE(last.find("entry point at line 1 char 0 at main.kelv (one/main.kelv)\n"), std::string::npos) << last;
  EXPECT_NE(last.find("at line 1 char 0 at main.kelv (two/main.kelv)\n"), std::string::npos) << last;
  // The compiler works on copies, so the folder that holds the originals must not turn up in the
  // expectations.
  EXPECT_EQ(last.find(dir_), std::string::npos) << last;
}

TEST_F(CaseRunner, FlagsReachTheCompilerAndBothRunsAreCompared) {
  useScriptedCompiler();
  const std::string path = write("input.kelv", "// flags: -d --debug\n");
  options_.update = true;
  EXPECT_FALSE(run(path));
  // The update takes what Node.js printed; `kelvar -e' disagrees, so the case still fails.
  const std::string printed = options_.node.empty() ? "// thar\n" : "// there\n";
  // The "args:" line records the order that the runner builds: sources, then the case's flags,
  // then its own -o. The flags line is kept, as it belongs to the program text.
  EXPECT_EQ(e2e::readFile(path),
            "// flags: -d --debug\n\n"
            "// ---- compile: exit 0 ----\n"
            "// args: input.kelv -d --debug -o out.js\n"
            "//  OK  (0) errors and (0) warnings\n"
            "// ---- run: exit 0 ----\n"
            "// hi\n" +
                printed);
  if (options_.node.empty()) GTEST_SKIP() << "no Node.js";
  EXPECT_EQ(report_.find("under `node out.js' differs"), std::string::npos) << report_;
  // "hi" agrees in both runs and stays as context, so the hunk replaces only the line on which
  // they differ.
  EXPECT_NE(report_.find("What the program prints under `kelvar -e' differs:\n--- expected\n+++ kelvar -e\n"
                         "@@ -1,3 +1,3 @@\n // ---- run: exit 0 ----\n // hi\n-// there\n+// thar\n"),
            std::string::npos)
      << report_;
}

TEST_F(CaseRunner, MalformedCasesFailWithTheReason) {
  // The cases are refused while the source is read, before a compiler is started. The reasons are
  // matched from the start of the report, so the file name and line number are checked as well.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"// flags: -o x.js\n", "input.kelv: `// flags:' cannot hold -o"},
      {"// flags: -e\n", "input.kelv: `// flags:' cannot hold -e"},
      {"// ---- compile: exit 1 ----\nx = 1;\n", "input.kelv: line 2: the expectations must end the file"},
  };
  const std::string path = dir_ + "/input.kelv";
  for (const auto& c : cases) {
    write("input.kelv", c.text);
    EXPECT_FALSE(run(path));
    EXPECT_EQ(report_.find("FAIL topic/case (" + path + "): " + c.reason), 0u) << report_;
  }
  EXPECT_FALSE(run(dir_ + "/missing"));
  // A missing path is found out before there is a source, so the message has no file name in
  // front.
  EXPECT_EQ(report_, "FAIL topic/case (" + dir_ + "/missing): no such file or folder\n");
}

}  // namespace
}  // namespace kelv::filetest
