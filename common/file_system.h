#pragma once
#include <string>
#include <vector>

namespace kelv::common {

// "/" is the separator; a backslash is an ordinary file-name byte.
bool pathExists(const std::string& path);
// A regular file; devices, FIFOs and sockets are neither files nor directories.
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
// Lexical absolute path: current directory + path, "." and ".." collapsed, links not resolved.
// Never fails: prints a message and returns the path unchanged when the current directory is unknown.
std::string getFullPath(const std::string& path);
std::string absolutePath(const std::string& path);
std::string toFileUri(const std::string& path);
std::string toNativeSeparators(const std::string& path);
std::string fileName(const std::string& path);
std::string fileExtension(const std::string& path);
std::string joinPath(const std::string& directory, const std::string& name);
// "errId:<errno> errMsg:<text>", or empty when errno is 0.
std::string formatLastError();
// Entry names of one directory, "." and ".." included, sorted byte-wise.
// Throws std::runtime_error when the path is no directory or cannot be opened.
std::vector<std::string> listDirectory(const std::string& path);

}  // namespace kelv::common
