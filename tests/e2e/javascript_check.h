#pragma once
#include <string>

// The syntax check that every JavaScript file the tests produce goes through: `node --check`.
namespace kelv::e2e {

// The first text of the compiler's output; it marks a file as one kelvar wrote.
extern const char kGeneratedHeader[];

// The Node.js path as the build found it, or empty when there is none ("...-NOTFOUND" or empty):
// the checks are then skipped, as every other test that runs Node.js is.
std::string usableNode(const std::string& configured);

// Empty when Node.js accepts the file's syntax (or when `node` is empty), else what it says.
std::string javaScriptFileProblem(const std::string& node, const std::string& path);
// The same for a text, checked through a temporary file.
std::string javaScriptTextProblem(const std::string& node, const std::string& text);

// Checks every regular file below `dir` that kelvar wrote (it starts with the header); one line
// per rejected file with Node's message, empty when all are accepted.
std::string generatedFilesProblems(const std::string& node, const std::string& dir);

}  // namespace kelv::e2e
