/*
 * Runs the host binary as a child process and watches it from the test. The constructor forks with
 * arrays prepared beforehand and sends the child's stderr to a file that stderrText reads.
 * waitExit reaps the child and stores the result in exit_; running, waitListening, signal and the
 * destructor depend on that, so a reaped pid is not waited for or signalled again.
 */
#include "host_process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test_client.h"

extern char** environ;

namespace hosttest {

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so this must be a writable array.
  char tmpl[] = "/tmp/luahelm-test-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error_code, remove_all reports failures there instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << content;
}

std::string uniqueName(const std::string& stem) {
  // The pid keeps parallel test processes apart, the counter the names within one: "e2e-4711-0",
  // then "e2e-4711-1".
  static std::atomic<int> counter{0};
  return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

HostProcess::HostProcess(const std::string& executable, const std::vector<std::string>& args,
                         const std::string& runtimeDir, const std::string& cwd)
    : stderrPath_(runtimeDir + "/stderr-" + uniqueName("host") + ".txt") {
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argStore{executable};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argStore, which must not change from here until execve.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore{"XDG_RUNTIME_DIR=" + runtimeDir};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int errFd = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_ = ::fork();
  if (pid_ == 0) {
    // A failed chdir or execve shows up in waitExit as 127.
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(nullFd, 0);
    ::dup2(nullFd, 1);
    ::dup2(errFd, 2);
    // A signal mask survives execve, so signals blocked in the test would stay blocked in the
    // host.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(errFd);
  ::close(nullFd);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

HostProcess::~HostProcess() {
  if (!exit_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

std::optional<int> HostProcess::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exit_) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Checked after waitpid, so a zero timeout still polls once, which running() relies on.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return exit_;
}

bool HostProcess::running() { return !waitExit(std::chrono::milliseconds(0)); }

bool HostProcess::waitListening(const std::string& socketPath, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!running()) return false;
    Client probe;
    if (probe.connect(socketPath)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void HostProcess::signal(int sig) {
  // The kernel may give a reaped pid to another process.
  if (!exit_) ::kill(pid_, sig);
}

std::string HostProcess::stderrText() const {
  std::ifstream in(stderrPath_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string hostBinary(const std::string& built) {
  const char* other = std::getenv("LUAHELM_BIN");
  // A variable that is set but empty counts as unset.
  return other && *other ? other : built;
}

long HostProcess::residentKib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  // atol starts after the six characters of "VmRSS:", skips the blanks and stops at the unit.
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace hosttest
