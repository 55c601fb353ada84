/*
 * Takes exclusive flock locks and builds the paths of their files. A lock lasts as long as its
 * open descriptor, which a FileLock owns, hands over when moved and closes at its end. The files
 * stay on disk, as only a held lock counts, not the presence of a file.
 */
#include "startup/instance_lock.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace luahelm::startup {

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), error_(std::move(other.error_)) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    error_ = std::move(other.error_);
    other.fd_ = -1;
  }
  return *this;
}

FileLock::Result FileLock::tryAcquire(const std::string& path) {
  // O_CLOEXEC keeps the descriptor, and with it the lock, from passing to a program started by
  // exec. O_NOFOLLOW makes a symbolic link at this path an error.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::HeldElsewhere;
    error_ = path + ": " + std::strerror(err);
    return Result::Failed;
  }
  // An earlier lock is given up only once the new one is held, so a failed attempt leaves it in
  // place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return Result::Acquired;
}

std::string executablePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // An unreadable link gives an empty path.
  if (n <= 0) return {};
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

std::string instanceLockPath(const std::string& dir, const std::string& executable) {
  // FNV-1a keeps the file name short and fixed whatever the path holds.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const unsigned char c : executable) hash = (hash ^ c) * 1099511628211ULL;
  // Sixteen hex digits for 64 bits, plus the terminating NUL.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return dir + "/.instance-" + hex + ".lock";
}

std::string nameLockPath(const std::string& dir, const std::string& pipeName) {
  return dir + "/." + pipeName + ".lock";
}

}  // namespace luahelm::startup
