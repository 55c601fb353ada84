// Prints the median and best wall time of whole kelvar processes: start-up, the embedded library
// and exit included, as a user pays them. Each case runs in a scratch directory with standard
// output and standard error sent to /dev/null.
// Usage: startup_bench [runs] [path of kelvar]
#include <fcntl.h>
#include <spawn.h>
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

// One process from spawn to exit, in milliseconds; negative when it did not exit with 0.
double runOnce(const std::string& program, const std::vector<std::string>& args) {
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
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string program = argc > 2 ? argv[2] : KELVAR_BIN;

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
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      const double t = runOnce(program, c.args);
      if (t < 0) {
        std::printf("%-20s failed\n", c.label);
        ++failures;
        break;
      }
      ms.push_back(t);
    }
    if (ms.size() != static_cast<std::size_t>(runs)) continue;
    std::sort(ms.begin(), ms.end());
    std::printf("%-20s median %7.3f ms, best %7.3f ms\n", c.label, ms[ms.size() / 2], ms.front());
  }
  for (const char* name : {"empty.kelv", "empty.kelv.js", "hello.kelv", "hello.kelv.js"}) ::unlink(name);
  ::chdir("/");
  ::rmdir(scratch);
  return failures == 0 ? 0 : 1;
}
