/*
 * Asks Node.js whether JavaScript parses, for one file, a text or the generated files of a folder,
 * without running it. An empty result means no problem was found, and also that there is no
 * Node.js, so these checks then pass silently.
 */
#include "tests/e2e/javascript_check.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "tests/e2e/process.h"

namespace kelv::e2e {

const char kGeneratedHeader[] = "// Compiled with Kelvar v.";

std::string usableNode(const std::string& configured) {
  const std::string missing = "-NOTFOUND";
  // CMake's find commands leave a value such as `NODE_BIN-NOTFOUND` when they find nothing.
  if (configured.size() >= missing.size() &&
      configured.compare(configured.size() - missing.size(), missing.size(), missing) == 0) {
    return {};
  }
  return configured;
}

std::string javaScriptFileProblem(const std::string& node, const std::string& path) {
  if (usableNode(node).empty()) return {};
  const RunResult r = runProgram(node, {"--check", path}, "/", Streams::Merged);
  if (r.exitCode == 0) return {};
  // A failure without output still needs a text, or callers would take it for success.
  return r.out.empty() ? "node --check exited with " + std::to_string(r.exitCode) : r.out;
}

std::string javaScriptTextProblem(const std::string& node, const std::string& text) {
  if (usableNode(node).empty()) return {};
  const std::string dir = makeScratchDirectory("kelv-js-check");
  if (dir.empty()) return "cannot make a scratch folder under /tmp";
  const std::string path = dir + "/checked.js";
  std::string problem = writeFile(path, text) ? javaScriptFileProblem(node, path) : "cannot write " + path;
  removeDirectory(dir);
  return problem;
}

std::string generatedFilesProblems(const std::string& node, const std::string& dir) {
  if (usableNode(node).empty()) return {};
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> generated;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    // Links are skipped, so a file is not checked again under a link's name.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    const std::string path = it->path().string();
    // Only files that begin with the header count, which leaves out sources, maps and scripts a
    // test wrote itself.
    if (readFile(path).rfind(kGeneratedHeader, 0) == 0) generated.push_back(path);
  }
  // Directory iteration has no fixed order; sorting keeps the report stable.
  std::sort(generated.begin(), generated.end());
  std::string problems;
  for (const auto& path : generated) {
    const std::string problem = javaScriptFileProblem(node, path);
    if (!problem.empty()) problems += path + ": " + problem + "\n";
  }
  return problems;
}

}  // namespace kelv::e2e
