#pragma once
#include <memory>
#include <string>
#include <vector>

namespace kelv::compiler {

// One output of a run: the JavaScript or its map. The text goes to a file of its own beside the
// target and is put in place whole, so that a failed compile, a full disk or a concurrent run
// never leaves a cut or mixed file behind: the target keeps its old content until the commit, and
// an output that is never committed leaves nothing behind. A target that is no regular file (a
// device, a pipe) cannot be replaced and is written in place.
class IOutputFile {
 public:
  virtual ~IOutputFile() = default;  // removes the file of its own unless committed
  // Writes the text as the whole content and flushes it to the disk; false after printing an error.
  virtual bool write(const std::string& text) = 0;
  // Puts the written content in place of the target; false after printing an error.
  virtual bool commit() = 0;
  // The folder the target lives in, links followed.
  virtual const std::string& folder() const = 0;
};

// Tests that the target can be written, without changing it, and makes the file the text goes to;
// null after printing an error.
std::unique_ptr<IOutputFile> openOutputFile(const std::string& path);

// Commits the written outputs in order, holding a lock on the first one's folder, so that each of
// several runs writing the same outputs puts its whole set in place before the next; false after
// printing an error.
bool commitOutputs(const std::vector<IOutputFile*>& outputs);

}  // namespace kelv::compiler
