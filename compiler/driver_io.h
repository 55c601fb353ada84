#pragma once
#include <set>
#include <string>
#include <vector>

#include "compiler/compiler.h"

namespace kelv::compiler {

void printInvalidInputFile(const std::string& path);
// With an error number (a failure after the file was opened: a full disk, an I/O error) the
// system's reason follows the message.
void printCannotOpenForWriting(const std::string& path, int error = 0);
void printCannotOpenForReading(const std::string& path, int error = 0);

// Refuses, before anything is opened, an output or map that is an input (opening it would empty
// the input) and a map that is the output, whatever links or path texts lead there; true after
// printing an error. `map` is null without a source map.
bool outputsOverwriteSources(const std::string& output, const std::string* map, const std::set<std::string>& inputs);
// Reads every input whole, in order; false after printing an error.
bool readInputFiles(const std::set<std::string>& inputs, std::vector<SourceFile>& files);

}  // namespace kelv::compiler
