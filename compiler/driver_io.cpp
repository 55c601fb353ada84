#include "compiler/driver_io.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "common/file_system.h"

namespace kelv::compiler {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode), std::fclose); }

}  // namespace

void printInvalidInputFile(const std::string& path) {
  std::cerr << "ERROR: Invalid input file `" << path << "'" << std::endl;
}

void printCannotOpenForWriting(const std::string& path) {
  std::cerr << "ERROR: Failed to open file `" << path << "' for writing. Please check if you have write access."
            << std::endl;
}

void printCannotOpenForReading(const std::string& path) {
  std::cerr << "ERROR: Failed to open file `" << path << "' for reading. Please check if you have read access."
            << std::endl;
}

bool outputsOverwriteSources(const std::string& output, const std::string* map, const std::set<std::string>& inputs) {
  std::vector<common::FileIdentity> sources;
  for (const auto& input : inputs) {
    if (auto identity = common::fileIdentity(input)) sources.push_back(std::move(*identity));
  }
  const auto outputIdentity = common::fileIdentity(output);
  const auto mapIdentity = map ? common::fileIdentity(*map) : std::nullopt;
  for (const auto& [path, identity] : {std::make_pair(&output, &outputIdentity), std::make_pair(map, &mapIdentity)}) {
    if (!*identity) continue;
    for (const auto& source : sources) {
      if (source == **identity) {
        std::cerr << "ERROR: Output file `" << *path << "' is also an input file." << std::endl;
        return true;
      }
    }
  }
  if (outputIdentity && mapIdentity && *outputIdentity == *mapIdentity) {
    std::cerr << "ERROR: Map file `" << *map << "' is the output file `" << output << "'." << std::endl;
    return true;
  }
  return false;
}

bool readInputFiles(const std::set<std::string>& inputs, std::vector<SourceFile>& files) {
  files.clear();
  for (const auto& path : inputs) {
    File file = openFile(path, "rb");
    if (!file) {
      printCannotOpenForReading(path);
      return false;
    }
    std::string content;
    char buffer[65536];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, count);
    if (std::ferror(file.get())) {
      printCannotOpenForReading(path);
      return false;
    }
    files.push_back({path, std::move(content), false});
  }
  return true;
}

bool checkWritable(const std::string& path) {
  File file = openFile(path, "wb");
  if (!file || std::fclose(file.release()) != 0) {
    printCannotOpenForWriting(path);
    return false;
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  File file = openFile(path, "wb");
  if (!file) {
    printCannotOpenForWriting(path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  const bool closed = std::fclose(file.release()) == 0;
  if (!written || !closed) {
    printCannotOpenForWriting(path);
    return false;
  }
  return true;
}

}  // namespace kelv::compiler
