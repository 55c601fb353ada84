#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace kelv::compiler {

// Process-wide options, written only while the command line is read.
struct DriverOptions {
  std::set<std::string> inputFiles;  // full paths, byte-wise order
  std::optional<std::string> outputPath;
  bool executeMode = false;
  bool debugMode = false;
};

DriverOptions& options();

struct CommandLineResult {
  bool stop = false;
  std::int32_t exitCode = 0;
};

CommandLineResult parseCommandLine(int argc, const char* const argv[]);
void printHelp();
std::string versionLine();
bool addInputPath(const std::string& path);
bool addInputFile(const std::string& path);

}  // namespace kelv::compiler
