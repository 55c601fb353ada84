// Prints the median and best wall time of whole kelvar processes (start-up, the embedded library
// and exit included, as a user pays them) and the median processor time (user and system), which
// a busy machine disturbs less. Each case runs in a scratch directory with standard output and
// standard error sent to /dev/null.
// Usage: startup_bench [runs] [path of kelvar]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Case {
  const char* label;
  std::vector<std::string> args;
};

struct Times {
  double wall = -1;  // negative when the process did not exit with 0
  double processor = 0;
};

double milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// One process from spawn to exit, in milliseconds.
Times runOnce(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return {};
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return {elapsed.count(), milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string given = argc > 2 ? argv[2] : KELVAR_BIN;
  // The cases run in a scratch directory, so a relative path is resolved first.
  char* resolved = ::realpath(given.c_str(), nullptr);
  if (resolved == nullptr) {
    std::perror(given.c_str());
    return 1;
  }
  const std::string program = resolved;
  std::free(resolved);

  char scratch[] = "/tmp/kelv-startup-XXXXXX";
  if (::mkdtemp(scratch) == nullptr || ::chdir(scratch) != 0) {
    std::perror("scratch directory");
    return 1;
  }
  std::ofstream("empty.kelv");
  std::ofstream("hello.kelv") << "import System; Console.log(\"hello\");\n";

  const std::vector<Case> cases = {
      {"kelvar -v", {"-v"}},
      {"kelvar empty.kelv", {"empty.kelv"}},
      {"kelvar hello.kelv", {"hello.kelv"}},
  };
  int failures = 0;
  std::printf("%s, %d runs per case\n", program.c_str(), runs);
  for (const auto& c : cases) {
    runOnce(program, c.args);  // warms the page cache
    std::vector<double> wall, processor;
    for (int i = 0; i < runs; ++i) {
      const Times t = runOnce(program, c.args);
      if (t.wall < 0) {
        std::printf("%-20s failed\n", c.label);
        ++failures;
        break;
      }
      wall.push_back(t.wall);
      processor.push_back(t.processor);
    }
    if (wall.size() != static_cast<std::size_t>(runs)) continue;
    std::printf("%-20s median %7.3f ms, best %7.3f ms, processor median %7.3f ms\n", c.label, median(wall),
                *std::min_element(wall.begin(), wall.end()), median(processor));
  }
  for (const char* name : {"empty.kelv", "empty.kelv.js", "hello.kelv", "hello.kelv.js"}) ::unlink(name);
  ::chdir("/");
  ::rmdir(scratch);
  return failures == 0 ? 0 : 1;
}
