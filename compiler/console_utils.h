#pragma once
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "compiler/console_style.h"
#include "compiler/diagnostics/error_reporter.h"

namespace kelv::compiler::ConsoleUtils {

// A directory of the recursive source search could not be listed.
class ErrListDir : public std::runtime_error {
 public:
  explicit ErrListDir(const std::string& directory)
      : std::runtime_error("Can't get list of dir: " + directory), path(directory) {}
  std::string path;
};

// A source file of the recursive search exists but cannot be examined or read at its path (a path
// longer than the system allows, a folder that may be listed but not searched, a link loop).
class ErrUnreadableSource : public std::runtime_error {
 public:
  explicit ErrUnreadableSource(const std::string& file)
      : std::runtime_error("Can't read source file: " + file), path(file) {}
  std::string path;
};

const std::set<std::string>& sourceExtensions();
// Case-insensitive; the extension alone, without a name before it, does not count.
bool hasExtension(const std::string& name, const std::string& extension);
bool hasSourceExtension(const std::string& name);
std::string stripSourceExtension(const std::string& path, const std::set<std::string>& extensions);
// Paths of all source files below the directory, in listing order; throws ErrListDir, or
// ErrUnreadableSource rather than leave a source out.
// A directory reached again through a link is not listed twice.
std::vector<std::string> listDirectory(const std::string& directory);

std::string getOutputFileName(const std::optional<std::string>& outputPath, const std::set<std::string>& inputs);

std::unordered_set<std::string> collectAmbiguousBaseNames(const std::set<std::string>& inputs);
void printDiagnostics(const common::ErrorReporter& diagnostics, std::ostream& out, ConsoleStyle& style,
                      const std::set<std::string>& inputs);
void printDiagnostic(const common::Diagnostic& diagnostic, const std::unordered_set<std::string>& ambiguous,
                     std::ostream& out, ConsoleStyle& style);
void printSummary(std::ostream& out, const common::ErrorReporter& diagnostics, ConsoleStyle& style);

}  // namespace kelv::compiler::ConsoleUtils
