#pragma once
// Starts the real host binary in a private runtime directory and makes sure
// it never outlives the test.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace hosttest {

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// A pipe name no other test uses, even when ctest runs tests in parallel.
std::string uniqueName(const std::string& stem);

// The host binary to run: $LUAHELM_BIN when set (to measure another build), else `built`.
std::string hostBinary(const std::string& built);

class HostProcess {
 public:
  // runtimeDir becomes XDG_RUNTIME_DIR; cwd is where Lua finds module files.
  HostProcess(const std::string& executable, const std::vector<std::string>& args, const std::string& runtimeDir,
              const std::string& cwd);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // Exit code, or 128 + signal; nullopt when still running at the timeout.
  std::optional<int> waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Polls until the socket accepts a connection; false when the host ends first.
  bool waitListening(const std::string& socketPath, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void signal(int sig);
  bool running();
  std::string stderrText() const;
  // VmRSS in KiB, or -1 when it cannot be read.
  long residentKib() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string stderrPath_;
};

}  // namespace hosttest
