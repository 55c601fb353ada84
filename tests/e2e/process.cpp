/*
 * Runs a child program with its output captured in temporary files, and offers small helpers to
 * read, write and remove files. The capture files are opened before the fork, so parent and child
 * share them: the child redirects its streams and execs, and the parent waits for it to end before
 * it reads them back. Because files hold the output, a child that prints a lot does not block on a
 * parent that is not reading yet.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kelv::e2e {

namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// A capture file that is unlinked at once and read back after the run.
int captureFile() {
  char name[] = "/tmp/kelv-capture-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd >= 0) ::unlink(name);
  return fd;
}

// The child's writes moved the shared file offset to the end, so it is set back to 0 first. The
// descriptor is closed here, so each one can be read back once.
std::string readBack(int fd) {
  if (fd < 0) return std::string();
  ::lseek(fd, 0, SEEK_SET);
  std::string text = drain(fd);
  ::close(fd);
  return text;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     Streams streams) {
  RunResult result;
  const int outFd = captureFile();
  const int errFd = streams == Streams::Merged ? -1 : captureFile();
  int pipeFds[2] = {-1, -1};
  // The reading end is closed before the fork, so the child inherits no copy that would keep the
  // pipe readable.
  if (streams == Streams::ReaderGone && ::pipe(pipeFds) == 0) ::close(pipeFds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    ::dup2(nullFd, 0);
    ::dup2(pipeFds[1] >= 0 ? pipeFds[1] : outFd, 1);
    ::dup2(errFd >= 0 ? errFd : outFd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    const std::string failure = "cannot run " + program + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] ssize_t written = ::write(2, failure.data(), failure.size());
    ::_exit(127);
  }
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  int status = 0;
  if (pid > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal becomes 128 plus its number, as in a shell: signal 11 gives 139. When the
    // fork fails, exitCode keeps its initial -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = readBack(outFd);
  result.err = readBack(errFd);
  return result;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  // Closing flushes the buffer, so a write that fails only then still shows in the stream state
  // tested next.
  out.close();
  return static_cast<bool>(out);
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string makeScratchDirectory(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  return ::mkdtemp(&pattern[0]) ? pattern : std::string();
}

void removeDirectory(const std::string& path) {
  if (path.empty() || path.find('\'') != std::string::npos) return;
  // Write permission is restored first, since rm cannot empty a directory that lacks it.
  const std::string command = "chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'";
  [[maybe_unused]] int ignored = std::system(command.c_str());
}

}  // namespace kelv::e2e
