#include "tests/e2e/e2e_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelv::e2e {

std::string kelvarPath() {
  const char* fromEnvironment = std::getenv("KELVAR_BIN");
  return fromEnvironment && *fromEnvironment ? fromEnvironment : KELVAR_BIN_DEFAULT;
}

std::string nodePath() { return NODE_BIN_DEFAULT; }

namespace {

std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                     bool readerGone) {
  RunResult result;
  char outName[] = "/tmp/kelv-out-XXXXXX";
  char errName[] = "/tmp/kelv-err-XXXXXX";
  const int outFd = ::mkstemp(outName);
  const int errFd = ::mkstemp(errName);
  int pipeFds[2] = {-1, -1};
  if (readerGone && ::pipe(pipeFds) == 0) ::close(pipeFds[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    const int nullFd = ::open("/dev/null", O_RDONLY);
    ::dup2(nullFd, 0);
    ::dup2(readerGone ? pipeFds[1] : outFd, 1);
    ::dup2(errFd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::lseek(outFd, 0, SEEK_SET);
  ::lseek(errFd, 0, SEEK_SET);
  result.out = drain(outFd);
  result.err = drain(errFd);
  ::close(outFd);
  ::close(errFd);
  ::unlink(outName);
  ::unlink(errName);
  return result;
}

RunResult runKelvar(const std::vector<std::string>& args, const std::string& cwd, bool readerGone) {
  return runProgram(kelvarPath(), args, cwd, readerGone);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

void ScratchTest::SetUp() {
  char pattern[] = "/tmp/kelv-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  dir = pattern;
}

void ScratchTest::TearDown() {
  const std::string command = "chmod -R u+rwx '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'";
  [[maybe_unused]] int ignored = std::system(command.c_str());
}

}  // namespace kelv::e2e
