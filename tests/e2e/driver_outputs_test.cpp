// The outputs on disk: a run changes them only by putting whole new texts in place, after a
// successful compile; whatever fails, the last good build stays as it was.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

class DriverOutputs : public ScratchTest {
 protected:
  // The names in a folder, so that a test sees every file a run left behind.
  std::set<std::string> entries(const std::string& folder) const {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(d);
    }
    return names;
  }

  // A program whose JavaScript holds `bytes` bytes of one string, tagged so that outputs differ.
  static std::string program(const std::string& tag, std::size_t bytes) {
    return "import System;\nConsole.log(\"" + tag + std::string(bytes, 'x') + "\");\n";
  }
};

// Builds dir/deep/D/D/... until a source in the deepest folder has a path the system refuses to
// open: listed, but gone by the time it is read.
std::string unopenableSource(const std::string& dir) {
  std::string relative = "deep";
  EXPECT_EQ(mkdir((dir + "/" + relative).c_str(), 0700), 0);
  for (int i = 0; i < 20; ++i) {
    relative += "/" + std::string(200, 'd');
    EXPECT_EQ(mkdir((dir + "/" + relative).c_str(), 0700), 0);
  }
  const int fd = open((dir + "/" + relative).c_str(), O_RDONLY | O_DIRECTORY);
  const int file = openat(fd, (std::string(250, 'f') + ".kelv").c_str(), O_CREAT | O_WRONLY, 0600);
  EXPECT_GE(file, 0);
  close(file);
  close(fd);
  return "deep";
}

TEST_F(DriverOutputs, AFailedRunLeavesTheLastBuildAsItWas) {
  write("app.kelv", program("good", 10));
  const auto good = kelvar({"app.kelv", "-d", "-o", "out.js"});
  ASSERT_EQ(good.exitCode, 0) << good.err;
  const std::string js = readFile(path("out.js"));
  const std::string map = readFile(path("out.js.map"));
  ASSERT_NE(js.find("goodxxxxxxxxxx"), std::string::npos);
  ASSERT_NE(map, "");

  const struct {
    const char* what;
    std::string source;              // the new text of app.kelv
    std::vector<std::string> extra;  // further inputs
  } cases[] = {
      {"parse error", "import System;\nConsole.log(\"bad\";\n", {}},
      {"type error", "import System;\nint n = \"text\";\nConsole.log(\"bad\");\n", {}},
      {"an input that cannot be read", program("bad", 10), {"/proc/self/mem"}},
      {"an input listed but not opened", program("bad", 10), {unopenableSource(dir)}},
  };
  for (const auto& c : cases) {
    write("app.kelv", c.source);
    std::vector<std::string> args{"app.kelv", "-d", "-o", "out.js"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = kelvar(args);
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(readFile(path("out.js")), js) << c.what;
    EXPECT_EQ(readFile(path("out.js.map")), map) << c.what;
    EXPECT_EQ(entries(dir), (std::set<std::string>{"app.kelv", "deep", "out.js", "out.js.map"})) << c.what;
  }
}

// Before, the check that the outputs can be written created them empty, and an empty file stayed.
TEST_F(DriverOutputs, AFailedFirstRunCreatesNothing) {
  write("app.kelv", "import System;\nConsole.log(\"bad\";\n");
  const auto r = kelvar({"app.kelv", "-d"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(entries(dir), std::set<std::string>{"app.kelv"});
}

// Where a small file system can be mounted (root, and a system that allows it); the device that
// is always full stands in for it everywhere.
TEST_F(DriverOutputs, AFullDiskSaysSoAndKeepsTheOldOutput) {
  write("app.kelv", program("big", 200000));
  const auto full = kelvar({"app.kelv", "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err,
            "ERROR: Failed to open file `/dev/full' for writing. Please check if you have write access. (No space left "
            "on device)\n");

  const std::string small = path("small");
  ASSERT_EQ(mkdir(small.c_str(), 0700), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  ASSERT_TRUE(writeFile(small + "/out.js", "var old = 1;\n"));
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, std::vector<std::string>{"-d"}}) {
    std::vector<std::string> args{"app.kelv", "-o", "small/out.js"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = kelvar(args);
    EXPECT_EQ(r.exitCode, 1) << extra.size();
    EXPECT_EQ(r.err, "ERROR: Failed to open file `" + small +
                         "/out.js' for writing. Please check if you have write access. (No space left on device)\n");
    EXPECT_EQ(readFile(small + "/out.js"), "var old = 1;\n");
    EXPECT_EQ(entries(small), std::set<std::string>{"out.js"});
  }
  // With room again the same run succeeds.
  write("app.kelv", program("fits", 10));
  const auto fits = kelvar({"app.kelv", "-d", "-o", "small/out.js"});
  EXPECT_EQ(fits.exitCode, 0) << fits.err;
  EXPECT_NE(readFile(small + "/out.js").find("fitsxxxxxxxxxx"), std::string::npos);
  EXPECT_EQ(entries(small), (std::set<std::string>{"out.js", "out.js.map"}));
}

// Each run puts its own JavaScript and map in place together, so the pair on disk is one run's.
TEST_F(DriverOutputs, ConcurrentRunsLeaveOneRunsWholeOutput) {
  constexpr int kRuns = 8;
  std::vector<std::string> jsOf(kRuns), mapOf(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const std::string input = "in" + std::to_string(i) + ".kelv";
    write(input, program("run" + std::to_string(i) + "-", 300000));
    const auto r = kelvar({input, "-d", "-o", "out.js"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    jsOf[i] = readFile(path("out.js"));
    mapOf[i] = readFile(path("out.js.map"));
  }
  for (int round = 0; round < 5; ++round) {
    std::vector<std::thread> runs;
    std::vector<int> exitCodes(kRuns, -1);
    for (int i = 0; i < kRuns; ++i) {
      runs.emplace_back([&, i] {
        exitCodes[i] = kelvar({"in" + std::to_string(i) + ".kelv", "-d", "-o", "out.js"}).exitCode;
      });
    }
    for (auto& t : runs) t.join();
    for (int i = 0; i < kRuns; ++i) EXPECT_EQ(exitCodes[i], 0) << i;
    const std::string js = readFile(path("out.js"));
    const std::string map = readFile(path("out.js.map"));
    int whose = -1;
    for (int i = 0; i < kRuns; ++i)
      if (js == jsOf[i]) whose = i;
    ASSERT_GE(whose, 0) << "round " << round << ": the output is no single run's (" << js.size() << " bytes)";
    EXPECT_EQ(map, mapOf[whose]) << "round " << round;
    EXPECT_EQ(entries(dir).size(), static_cast<std::size_t>(kRuns + 2)) << "round " << round;
  }
}

// Interrupted while it compiles, a run leaves the old output and no file of its own.
TEST_F(DriverOutputs, ASignalLeavesTheOutputsAsTheyWere) {
  std::string source = "import System;\n";
  for (int i = 0; i < 40000; ++i) source += "Console.log(\"line " + std::to_string(i) + "\");\n";
  write("app.kelv", source);
  write("out.js", "var old;\n");
  const std::string binary = kelvarPath();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    execl(binary.c_str(), binary.c_str(), "app.kelv", "-d", "-o", "out.js", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The files of its own appear before the compile starts.
  bool seen = false;
  for (int i = 0; i < 2000 && !seen; ++i) {
    for (const auto& name : entries(dir)) seen = seen || (name.size() > 4 && name.substr(name.size() - 4) == ".tmp");
    if (!seen) usleep(1000);
  }
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(readFile(path("out.js")), "var old;\n");
  EXPECT_EQ(entries(dir), (std::set<std::string>{"app.kelv", "out.js"}));
}

// A link is written through, as opening it would; a device stays the device.
TEST_F(DriverOutputs, LinksAreFollowedAndDevicesWrittenInPlace) {
  write("app.kelv", program("linked", 10));
  ASSERT_EQ(mkdir(path("real").c_str(), 0700), 0);
  write("real/old.js", "var old;\n");
  ASSERT_EQ(symlink("real/old.js", path("old.js").c_str()), 0);
  ASSERT_EQ(symlink("real/new.js", path("new.js").c_str()), 0);  // dangling: the run creates real/new.js
  for (const char* output : {"old.js", "new.js"}) {
    const auto r = kelvar({"app.kelv", "-o", output});
    EXPECT_EQ(r.exitCode, 0) << output << r.err;
    struct stat info;
    ASSERT_EQ(lstat(path(output).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << output;
    EXPECT_NE(readFile(path("real/") + output).find("linkedxxxxxxxxxx"), std::string::npos) << output;
  }
  EXPECT_EQ(entries(path("real")), (std::set<std::string>{"new.js", "old.js"}));

  const auto null = kelvar({"app.kelv", "-d", "-o", "/dev/null"});
  EXPECT_EQ(null.exitCode, 0) << null.err;
  struct stat device;
  ASSERT_EQ(stat("/dev/null", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// A new output gets the mode any new file gets; a replaced one keeps the mode it had.
TEST_F(DriverOutputs, ModesAreThoseOfAFileWrittenInPlace) {
  write("app.kelv", program("mode", 10));
  write("kept.js", "");
  ASSERT_EQ(chmod(path("kept.js").c_str(), 0751), 0);
  const mode_t before = umask(027);
  const auto fresh = kelvar({"app.kelv", "-o", "fresh.js"});
  const auto kept = kelvar({"app.kelv", "-o", "kept.js"});
  umask(before);
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  ASSERT_EQ(kept.exitCode, 0) << kept.err;
  struct stat info;
  ASSERT_EQ(stat(path("fresh.js").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(path("kept.js").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0751u);
}

}  // namespace
}  // namespace kelv::e2e
