#pragma once
#include <set>
#include <string>
#include <vector>

#include "compiler/compiler.h"

namespace kelv::compiler {

void printInvalidInputFile(const std::string& path);
void printCannotOpenForWriting(const std::string& path);
void printCannotOpenForReading(const std::string& path);

// Reads every input whole, in order; false after printing an error.
bool readInputFiles(const std::set<std::string>& inputs, std::vector<SourceFile>& files);
// Creates or empties the file.
bool checkWritable(const std::string& path);
// Writes the text as the whole file; a failed or short write is an error too.
bool writeFile(const std::string& path, const std::string& text);

}  // namespace kelv::compiler
