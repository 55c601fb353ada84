#pragma once
#include <stdexcept>
#include <string>
#include <vector>

// The text of a file test: a program, then what the compiler and the program print, in comments at its end.
namespace kelv::filetest {

// A case that cannot be read as one (a malformed expectation line, code after the expectations).
struct CaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a run printed, or what a case expects it to print.
struct Expectations {
  int compileExit = 0;
  std::vector<std::string> compileLines;  // the compiler's console, both streams, paths relative to the case
  bool ran = false;                       // the program ran (only after a compile that exits 0)
  int runExit = 0;
  std::vector<std::string> runLines;  // what the program printed on standard output
};

struct CaseFile {
  std::vector<std::string> flags;  // `// flags: -d` in the leading comments
  std::string pending;             // `// pending: why` in the leading comments: the case is known to fail
  std::string program;             // the text before the expectations
  bool hasExpectations = false;
  Expectations expected;
};

// Reads a case's text; throws CaseError where it is malformed.
CaseFile parseCaseFile(const std::string& text);

// The comment lines of the compile section, and of the run section (none where the program ran, printed
// nothing and exited 0, as a missing run section means exactly that).
std::vector<std::string> compileSection(const Expectations& expectations);
std::vector<std::string> runSection(const Expectations& expectations);

// The program followed by one blank line and the expectations: what the update mode writes.
std::string withExpectations(const std::string& program, const Expectations& expectations);

// Splits at "\n"; a final newline ends the last line rather than starting an empty one.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace kelv::filetest
