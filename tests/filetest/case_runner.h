#pragma once
#include <ostream>
#include <string>

namespace kelv::filetest {

struct RunnerOptions {
  std::string kelvar;   // the compiler under test
  std::string node;     // Node.js; empty runs the program only with `kelvar -e`
  bool update = false;  // rewrite the expectations from what the compiler and the program print
};

// Runs one case, a .kelv file or a folder of sources, and writes a report to `out` (the diffs on a
// failure). `name` names the case in the report. True when the case passes, or is pending and fails.
bool runCase(const std::string& casePath, const std::string& name, const RunnerOptions& options, std::ostream& out);

}  // namespace kelv::filetest
