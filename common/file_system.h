#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::common {

// "/" is the separator; a backslash is an ordinary file-name byte.
bool pathExists(const std::string& path);
// A regular file; devices, FIFOs and sockets are neither files nor directories.
bool isFile(const std::string& path);
bool isDirectory(const std::string& path);
// Lexical absolute path: current directory + path, "." and ".." collapsed, links not resolved.
// A path that names a folder by its form (ending in "/", ".", or "..") keeps a final "/".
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
// Whether the entry `name` of `directory` is a folder, asked of the folder itself so that an entry
// whose joined path is longer than the system allows can still be examined.
bool isDirectoryEntry(const std::string& directory, const std::string& name);

// The path that the chain of links ending at `path` leads to (the last component followed, the
// folders above it left as they are); the path itself when it is no link.
std::string followLinks(const std::string& path);

// What a path names on disk, links followed: the device and inode of an existing file; for a file
// still to be created, those of the folder it would be created in, with its name there. Two paths
// with equal identities open the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;  // empty for an existing file

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && name == other.name;
  }
};
// Empty when neither the file nor its folder can be found.
std::optional<FileIdentity> fileIdentity(const std::string& path);

}  // namespace kelv::common
