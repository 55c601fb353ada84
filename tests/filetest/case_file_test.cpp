/*
 * Checks the reading and writing of cases on literal texts, without touching a file or starting a
 * process. Most tests hand a text to parseCaseFile and look at the fields or the error it gives.
 * The last two start from Expectations and compare the exact text of withExpectations, and one of
 * them parses that text again to show that both directions agree.
 */
#include "tests/filetest/case_file.h"

#include <gtest/gtest.h>

namespace kelv::filetest {
namespace {

using Lines = std::vector<std::string>;

TEST(CaseFile, ReadsHeaderProgramAndBothSections) {
  const std::string program =
      "// flags: -d  --debug\n"
      "// pending: code generation writes nothing yet\n"
      "// Prose such as note: this is no directive.\n"
      "console.log(\"a\");\n\n";
  // One space after the slashes belongs to the marker and the rest to the output, so " OK" keeps
  // its own space and "  indented  " keeps both ends. A bare "//" stands for an empty line, and
  // the blank line at the very end is dropped.
  const CaseFile file = parseCaseFile(program +
                                      "// ---- compile: exit 0 ----\n"
                                      "//  OK  (0) errors and (0) warnings\n"
                                      "// ---- run: exit 3 ----\n"
                                      "// a\n"
                                      "//\n"
                                      "//   indented  \n\n");
  EXPECT_EQ(file.flags, (Lines{"-d", "--debug"}));
  EXPECT_EQ(file.pending, "code generation writes nothing yet");
  EXPECT_EQ(file.program, program);
  ASSERT_TRUE(file.hasExpectations);
  EXPECT_EQ(file.expected.compileExit, 0);
  EXPECT_EQ(file.expected.compileLines, (Lines{" OK  (0) errors and (0) warnings"}));
  EXPECT_TRUE(file.expected.ran);
  EXPECT_EQ(file.expected.runExit, 3);
  EXPECT_EQ(file.expected.runLines, (Lines{"a", "", "  indented  "}));
}

TEST(CaseFile, DirectivesCountOnlyInTheLeadingComments) {
  // The code on the first line ends the header, so the flags line stays part of the program.
  // Without a section header the whole text is the program.
  const CaseFile file = parseCaseFile("x = 1;\n// flags: -d\n");
  EXPECT_TRUE(file.flags.empty());
  EXPECT_FALSE(file.hasExpectations);
  EXPECT_EQ(file.program, "x = 1;\n// flags: -d\n");
}

TEST(CaseFile, ACompileThatSucceedsImpliesARunThatPrintsNothing) {
  const CaseFile ok = parseCaseFile("// ---- compile: exit 0 ----\n");
  EXPECT_TRUE(ok.expected.ran);
  EXPECT_TRUE(runSection(ok.expected).empty());
  const CaseFile failed = parseCaseFile("// ---- compile: exit 1 ----\n// Parse Error: x\n");
  EXPECT_FALSE(failed.expected.ran);
  EXPECT_EQ(failed.expected.compileLines, (Lines{"Parse Error: x"}));
}

TEST(CaseFile, ASeparatorCommentInTheProgramIsNoSection) {
  // The first line has both markers but no ": exit ", and the second is one character shorter than
  // the two markers together, so neither starts the expectations.
  const CaseFile file = parseCaseFile("// ---- helpers ----\n// ---- ----\nf();\n// ---- compile: exit 1 ----\n");
  EXPECT_EQ(file.program, "// ---- helpers ----\n// ---- ----\nf();\n");
  EXPECT_EQ(file.expected.compileExit, 1);
}

TEST(CaseFile, MalformedCases) {
  // The errors are beginnings of messages, so the line number is checked too. A blank line is
  // refused between expectation lines, though it is dropped at the end of a file.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"// ---- compile: exit 1 ----\nx = 1;\n", "line 2: the expectations must end the file"},
      {"// ---- compile: exit 1 ----\n//no space\n", "line 2: the expectations must end the file"},
      {"// ---- compile: exit 1 ----\n// a\n\n// b\n", "line 3: the expectations must end the file"},
      {"// ---- run: exit 0 ----\n", "line 1: expected the sections `compile', then optionally `run'"},
      {"// ---- compile: exit 0 ----\n// ---- compile: exit 0 ----\n", "line 2: expected the sections"},
      {"// ---- compile: exit 0 ----\n// ---- run: exit 0 ----\n// ---- run: exit 0 ----\n", "line 3: expected"},
      {"// pending:\n", "line 1: `// pending:' needs a reason"},
  };
  for (const auto& c : cases) {
    try {
      parseCaseFile(c.text);
      // Reached when parseCaseFile does not throw; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const CaseError& error) {
      EXPECT_EQ(std::string(error.what()).find(c.error), 0u) << error.what();
    }
  }
}

TEST(CaseFile, WrittenExpectationsReadBackTheSame) {
  Expectations expected;
  expected.compileExit = 0;
  expected.compileLines = {"[ WARNING ] KELVW0001: w at line 1 char 0 at a.kelv", " OK  (0) errors and (1) warnings"};
  expected.ran = true;
  expected.runExit = 1;
  expected.runLines = {"first", "", "  last"};
  // The trailing spaces and newlines of the program shrink to one blank line. Writing again what
  // was read back then gives the same text, which is what lets an update settle.
  const std::string text = withExpectations("f();\n\n\n  \n", expected);
  EXPECT_EQ(text,
            "f();\n\n"
            "// ---- compile: exit 0 ----\n"
            "// [ WARNING ] KELVW0001: w at line 1 char 0 at a.kelv\n"
            "//  OK  (0) errors and (1) warnings\n"
            "// ---- run: exit 1 ----\n"
            "// first\n"
            "//\n"
            "//   last\n");
  const CaseFile back = parseCaseFile(text);
  EXPECT_EQ(back.program, "f();\n\n");
  EXPECT_EQ(back.expected.compileLines, expected.compileLines);
  EXPECT_EQ(back.expected.runExit, 1);
  EXPECT_EQ(back.expected.runLines, expected.runLines);
  EXPECT_EQ(withExpectations(back.program, back.expected), text);
}

TEST(CaseFile, ARunThatPrintsNothingAndExitsZeroIsNotWritten) {
  Expectations expected;
  expected.compileLines = {" OK  (0) errors and (0) warnings"};
  expected.ran = true;
  // With an empty program no blank line comes before the compile header.
  EXPECT_EQ(withExpectations("", expected), "// ---- compile: exit 0 ----\n//  OK  (0) errors and (0) warnings\n");
}

}  // namespace
}  // namespace kelv::filetest
