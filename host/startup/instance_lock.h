#pragma once
// Locks held for the life of the host. A lock dies with its process, so a
// crashed host never blocks the next one.
#include <string>

namespace luahelm::startup {

class FileLock {
 public:
  enum class Result { Acquired, HeldElsewhere, Failed };

  FileLock() = default;
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Never waits; on Failed, error() tells why.
  Result tryAcquire(const std::string& path);
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// The full path of this process's executable, byte for byte.
std::string executablePath();

// One host per executable file in a socket directory.
std::string instanceLockPath(const std::string& dir, const std::string& executable);

// Guards the socket file of one pipe name.
std::string nameLockPath(const std::string& dir, const std::string& pipeName);

}  // namespace luahelm::startup
