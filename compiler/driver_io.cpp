/*
 * File checks, input reading and error messages for the compiler driver. Failures are printed to
 * standard error here and returned as true or false, so a caller only has to stop. The overwrite
 * check compares file identities instead of path texts, which is how it sees through links.
 */
#include "compiler/driver_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "common/file_system.h"

namespace kelv::compiler {

namespace {

// Zero means that no reason is known, and nothing is added.
void printReason(int error) {
  if (error != 0) std::cerr << " (" << std::strerror(error) << ")";
}

}  // namespace

void printInvalidInputFile(const std::string& path) {
  std::cerr << "ERROR: Invalid input file `" << path << "'" << std::endl;
}

void printCannotOpenForWriting(const std::string& path, int error) {
  std::cerr << "ERROR: Failed to open file `" << path << "' for writing. Please check if you have write access.";
  printReason(error);
  std::cerr << std::endl;
}

void printCannotOpenForReading(const std::string& path, int error) {
  std::cerr << "ERROR: Failed to open file `" << path << "' for reading. Please check if you have read access.";
  printReason(error);
  std::cerr << std::endl;
}

bool outputsOverwriteSources(const std::string& output, const std::string* map, const std::set<std::string>& inputs) {
  std::vector<common::FileIdentity> sources;
  for (const auto& input : inputs) {
    // An input without an identity is left out, as there is nothing to compare with.
    if (auto identity = common::fileIdentity(input)) sources.push_back(std::move(*identity));
  }
  const auto outputIdentity = common::fileIdentity(output);
  const auto mapIdentity = map ? common::fileIdentity(*map) : std::nullopt;
  for (const auto& [path, identity] : {std::make_pair(&output, &outputIdentity), std::make_pair(map, &mapIdentity)}) {
    // A file that has no identity yet, such as an output still to be created, cannot be an input.
    // This also skips the null map before its path is dereferenced.
    if (!*identity) continue;
    for (const auto& source : sources) {
      if (source == **identity) {
        std::cerr << "ERROR: Output file `" << *path << "' is also an input file." << std::endl;
        return true;
      }
    }
  }
  // Needs both identities, so two paths that do not exist yet are not compared here.
  if (outputIdentity && mapIdentity && *outputIdentity == *mapIdentity) {
    std::cerr << "ERROR: Map file `" << *map << "' is the output file `" << output << "'." << std::endl;
    return true;
  }
  return false;
}

bool readInputFiles(const std::set<std::string>& inputs, std::vector<SourceFile>& files) {
  files.clear();
  for (const auto& path : inputs) {
    int fd;
    // A signal can interrupt the open, which is then repeated. O_NOCTTY keeps a terminal given as
    // input from becoming the controlling one.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      printCannotOpenForReading(path);
      return false;
    }
    std::string content;
    char buffer[65536];
    ssize_t count;
    // A read may return less than the buffer holds, so only zero, the end of the file, ends the
    // loop.
    while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        printCannotOpenForReading(path, error);
        return false;
      }
      content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    // Files read before a failure stay in the list, so its contents count only when true is
    // returned.
    files.push_back({path, std::move(content), false});
  }
  return true;
}

}  // namespace kelv::compiler
