#pragma once
#include <string>
#include <vector>

// Running programs and touching files, for the tests that drive the real binaries.
namespace kelv::e2e {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;  // empty when the run merged it into out
};

// ReaderGone: standard output is a pipe whose reading end is already closed (`out` stays empty).
enum class Streams { Separate, Merged, ReaderGone };

// Runs a program with arguments in a working directory, with no standard input. With Streams::Merged
// standard error goes to the same file as standard output, so that lines keep the order they were written in.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     Streams streams = Streams::Separate);

std::string readFile(const std::string& path);
// False when the file cannot be written completely.
bool writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);

// A fresh directory under /tmp; empty when none can be made.
std::string makeScratchDirectory(const std::string& prefix);
void removeDirectory(const std::string& path);

}  // namespace kelv::e2e
