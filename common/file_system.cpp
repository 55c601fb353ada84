/*
 * Answers questions about paths in two ways: text helpers split, join, collapse and encode the
 * string alone, while the others ask the system through stat, readlink, open and opendir.
 * getFullPath needs the system only for a relative path's current directory and leaves the rest to
 * collapse. fileIdentity combines both ways: it tries the path itself, then follows its links and
 * falls back to the folder that splitLast yields. Nothing is kept between calls, but
 * formatLastError reads errno, so it has to run before another call overwrites it.
 */
#include "common/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kelv::common {

namespace {

// stat follows links, so a dangling link counts as absent; fileIdentity relies on this to reach
// its fallback. `info` is filled only when the result is true.
bool statPath(const std::string& path, struct stat& info) { return !path.empty() && ::stat(path.c_str(), &info) == 0; }

bool currentDirectory(std::string& out) {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means only that the buffer was too short, so it doubles (4096, then 8192); any other
    // errno is final and stays set for getFullPath to print.
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
  out = buffer.data();
  return true;
}

// Whether the form of the path alone says it names a folder.
bool namesFolder(const std::string& path) {
  if (path.empty()) return false;
  if (path.back() == '/') return true;
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is the last
  // component.
  const std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == "..";
}

// Joins the components of an absolute path, collapsing "." and "..".
std::string collapse(const std::string& absolute) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  // With `<=`, a path ending in "/" yields one last empty part, which is skipped: "/a/../b/"
  // leaves just "b".
  while (i <= absolute.size()) {
    std::size_t next = absolute.find('/', i);
    if (next == std::string::npos) next = absolute.size();
    std::string part = absolute.substr(i, next - i);
    if (part == "..") {
      // At the root there is nothing to drop, so "/../a" becomes "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = next + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  if (result.empty()) return "/";
  // Asked of the original path, since the parts no longer show its ending: "/a/b/.." becomes
  // "/a/".
  if (namesFolder(absolute)) result += '/';
  return result;
}

// The folder a path's last component lives in, and that component.
std::pair<std::string, std::string> splitLast(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  // "/a/b//" gives "/a" and "b"; "/a" gives "/" and "a".
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool readLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlink cuts a long target silently, so a count that fills the buffer may be incomplete:
    // 256 bytes are read again with room for 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool pathExists(const std::string& path) {
  struct stat info;
  return statPath(path, info);
}

bool isFile(const std::string& path) {
  struct stat info;
  return statPath(path, info) && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return statPath(path, info) && S_ISDIR(info.st_mode);
}

std::string getFullPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return collapse(path);
  std::string cwd;
  if (!currentDirectory(cwd)) {
    std::cout << "GetFullPathName failed "
              << "(" << errno << ")" << std::endl;
    return path;
  }
  return collapse(cwd + "/" + path);
}

std::string absolutePath(const std::string& path) { return getFullPath(path); }

std::string toFileUri(const std::string& path) {
  // Bytes outside the characters a URI path may hold are percent-encoded ("%", "#", "?",
  // spaces, non-ASCII), so a consumer reads back the same path.
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri = path.empty() || path[0] != '/' ? "file:///" : "file://";
  for (unsigned char c : path) {
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    // strchr also matches the terminating NUL, so a zero byte is ruled out first and becomes
    // "%00".
    if (alphanumeric || (c != '\0' && std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string toNativeSeparators(const std::string& path) { return path; }

std::string fileName(const std::string& path) {
  if (path.empty()) return "";
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  // Trailing slashes go one per call: "/a/b//" ends as "b", and "/" as the empty string.
  if (slash == path.size() - 1) return fileName(path.substr(0, slash));
  return path.substr(slash + 1);
}

std::string fileExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return path.substr(dot);
}

std::string joinPath(const std::string& directory, const std::string& name) {
  std::string result;
  for (const std::string* part : {&directory, &name}) {
    if (!result.empty() && result.back() != '/') result += '/';
    result += *part;
  }
  return result;
}

std::string formatLastError() {
  // Copied first, because the calls that build the message may change errno.
  const int code = errno;
  if (code == 0) return "";
  return "errId:" + std::to_string(code) + " errMsg:" + std::strerror(code);
}

std::vector<std::string> listDirectory(const std::string& directory) {
  const std::string path = toNativeSeparators(directory);
  if (!isDirectory(path)) throw std::runtime_error("path:" + path + " is not a directory");
  errno = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) throw std::runtime_error("Can't open dir:'" + path + "' " + formatLastError());
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
  std::sort(names.begin(), names.end());
  return names;
}

bool isDirectoryEntry(const std::string& directory, const std::string& name) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // The name is resolved from the open folder, and flags of 0 follow links, so a link to a folder
  // counts as one.
  const bool folder = ::fstatat(fd, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  return folder;
}

std::string followLinks(const std::string& path) {
  // The kernel gives up after 40 links too.
  std::string target = path;
  std::string next;
  for (int links = 0; links < 40 && readLink(target, next); ++links) {
    // A relative target starts at the link's own folder: "/a/l" pointing to "../b" gives
    // "/a/../b".
    target = !next.empty() && next[0] == '/' ? next : joinPath(splitLast(target).first, next);
  }
  return target;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
  struct stat info;
  if (statPath(path, info)) return FileIdentity{info.st_dev, info.st_ino, ""};
  // Opening a dangling link for writing creates the file it points to.
  const auto [folder, name] = splitLast(followLinks(path));
  if (!statPath(folder, info) || !S_ISDIR(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, name};
}

}  // namespace kelv::common
