/*
 * Turns the program's arguments into the process-wide options and a verdict: carry on, or stop
 * with an exit code. Arguments are handled left to right; plain ones go through addInputPath,
 * which expands a directory, to addInputFile, which stores full paths. The first failure, help or
 * version request ends the reading, and the options set so far stay in place.
 */
#include "compiler/command_line.h"

#include <iostream>

#include "common/file_system.h"
#include "compiler/console_utils.h"
#include "compiler/driver_io.h"

namespace kelv::compiler {

namespace {

constexpr int kVersionMajor = 0;
constexpr int kVersionMinor = 9;
constexpr int kVersionPatch = 2;

CommandLineResult stopWith(std::int32_t code) { return {true, code}; }

}  // namespace

// The object is built on the first call and shared by all later ones.
DriverOptions& options() {
  static DriverOptions instance;
  return instance;
}

std::string versionLine() {
  return "Kelvar(tm) v." + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionPatch);
}

void printHelp() {
  std::cout << versionLine() << "\n"
            << "\n"
            << "  Usage: kelvar [options] [file]\n"
            << "\n"
            << "  Options:\n"
            << "\n"
            << "    -d, --debug   \t\tcompile in debug mode\n"
            << "    -e, --execute \t\texecute input Kelvar program\n"
            << "    -o, --output <path>\t\tthe output target\n"
            << "    -v, --version\t\tdisplay the Kelvar compiler version and exit\n"
            << "\n"
            << "  Example:\n"
            << "\n"
            << "    kelvar input.kelv\n"
            << "    kelvar input.kelv -o output.kelv.js\n"
            << "\n"
            << std::flush;
}

bool addInputFile(const std::string& path) {
  const std::string full = common::getFullPath(path);
  // The set keeps one entry per full path; a repeated path costs a warning, not a failure, so the
  // result is true either way.
  if (!options().inputFiles.insert(full).second) {
    std::cout << "WARNING: Duplicate input file `" << path << "'" << std::endl;
  }
  return true;
}

bool addInputPath(const std::string& path) {
  if (!common::pathExists(path)) {
    printInvalidInputFile(path);
    return false;
  }
  if (common::isFile(path)) return addInputFile(path);
  if (!common::isDirectory(path)) {
    std::cerr << "ERROR: `" << path << "' is not a file or directory." << std::endl;
    return false;
  }
  try {
    // The directory is listed once, before the first insertion: when the listing throws, none of
    // its files has been added.
    for (const auto& file : ConsoleUtils::listDirectory(path)) addInputFile(file);
  } catch (const ConsoleUtils::ErrListDir& error) {
    std::cerr << "ERROR: Failed to list contents of directory `" << error.path
              << "'. Please check if you have read access." << std::endl;
    return false;
  } catch (const ConsoleUtils::ErrUnreadableSource& error) {
    printCannotOpenForReading(error.path);
    return false;
  }
  return true;
}

CommandLineResult parseCommandLine(int argc, const char* const argv[]) {
  if (argc < 2) return {};
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An empty argument counts as a path, a lone "-" as an unknown option.
    if (argument.empty() || argument[0] != '-') {
      if (!addInputPath(argument)) return stopWith(1);
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      // Order decides: `--help` before a missing file prints the help and gives 0, after it the
      // file fails first and gives 1.
      printHelp();
      return stopWith(0);
    }
    if (argument == "-v" || argument == "--version") {
      std::cout << versionLine() << std::endl;
      return stopWith(0);
    }
    if (argument == "-o" || argument == "--output") {
      if (i + 1 >= argc) {
        std::cerr << "ERROR: Missing value for option " << argument << std::endl;
        return stopWith(1);
      }
      // ++i consumes the value, so the loop does not read it again as an input. It is taken
      // whatever it looks like: `-o -d` makes the path from "-d" and leaves debugMode unchanged.
      options().outputPath = common::getFullPath(argv[++i]);
    } else if (argument == "-e" || argument == "--execute") {
      options().executeMode = true;
    } else if (argument == "-d" || argument == "--debug") {
      options().debugMode = true;
    } else {
      std::cout << "Unknown option " << argument << std::endl;
      return stopWith(1);
    }
  }
  return {};
}

}  // namespace kelv::compiler
