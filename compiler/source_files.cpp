/*
 * Finds the source files below a directory and derives the name of the JavaScript output from the
 * inputs. The recursive walk shares one set of visited directories and one result list, and it
 * picks files with the same extension test that the output naming uses. A directory that cannot be
 * listed ends the walk with an exception, so a caller never gets a partial list.
 */
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <utility>

#include "common/file_system.h"
#include "common/string_utils.h"
#include "compiler/console_utils.h"

namespace kelv::compiler::ConsoleUtils {

const std::set<std::string>& sourceExtensions() {
  static const std::set<std::string> extensions = {".kelv", ".kelvar", ".klv"};
  return extensions;
}

// Compares from the end, ignoring ASCII case, and takes the extension with or without its dot.
// Something must stand before the dot: ".klv" needs a name of more than 4 characters, so "a.KLV"
// passes and ".klv" alone does not.
bool hasExtension(const std::string& name, const std::string& extension) {
  if (extension.empty()) return false;
  const bool dotted = extension[0] == '.';
  const std::size_t needed = dotted ? extension.size() : extension.size() + 1;
  if (name.size() <= needed) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char a = name[name.size() - 1 - i];
    const char b = extension[extension.size() - 1 - i];
    if (common::asciiToLower(static_cast<signed char>(a)) != common::asciiToLower(static_cast<signed char>(b))) {
      return false;
    }
  }
  return dotted || name[name.size() - extension.size() - 1] == '.';
}

bool hasSourceExtension(const std::string& name) {
  for (const auto& extension : sourceExtensions()) {
    if (hasExtension(name, extension)) return true;
  }
  return false;
}

// The path's extension is lowercased before the lookup, so the set must hold lowercase entries.
std::string stripSourceExtension(const std::string& path, const std::set<std::string>& extensions) {
  const std::string extension = common::toLower(common::fileExtension(path));
  if (extensions.count(extension) == 0) return path;
  return path.substr(0, path.size() - extension.size());
}

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

void collectSources(const std::string& directory, std::set<DirectoryId>& visited, std::vector<std::string>& found) {
  struct stat info;
  // Device and inode identify a directory however it is reached, so a link back to a parent stops
  // here instead of recursing without end.
  if (::stat(directory.c_str(), &info) == 0 && !visited.insert({info.st_dev, info.st_ino}).second) return;
  std::vector<std::string> names;
  try {
    names = common::listDirectory(directory);
  } catch (const std::runtime_error&) {
    throw ErrListDir(directory);
  }
  for (const auto& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = common::joinPath(directory, name);
    struct stat entry;
    if (::stat(path.c_str(), &entry) != 0) {
      // Gone, or a dangling link: nothing to compile. Anything else could hide a source.
      if (errno == ENOENT) continue;
      if (errno == ENAMETOOLONG && common::isDirectoryEntry(directory, name)) throw ErrListDir(path);
      if (hasSourceExtension(path)) throw ErrUnreadableSource(path);
      continue;
    }
    if (S_ISREG(entry.st_mode)) {
      if (hasSourceExtension(path)) found.push_back(path);
    } else if (S_ISDIR(entry.st_mode)) {
      collectSources(path, visited, found);
    }
  }
}

}  // namespace

std::vector<std::string> listDirectory(const std::string& directory) {
  std::set<DirectoryId> visited;
  std::vector<std::string> found;
  collectSources(directory, visited, found);
  return found;
}

std::string getOutputFileName(const std::optional<std::string>& outputPath, const std::set<std::string>& inputs) {
  if (outputPath) return *outputPath;
  // "a.klv" gives "a.kelv.js" and "notes" gives "notes.js"; no input, or several, give the fixed
  // name.
  if (inputs.size() != 1) return "app.kelv.js";
  const std::string& input = *inputs.begin();
  if (hasSourceExtension(input)) return stripSourceExtension(input, sourceExtensions()) + ".kelv.js";
  return input + ".js";
}

}  // namespace kelv::compiler::ConsoleUtils
