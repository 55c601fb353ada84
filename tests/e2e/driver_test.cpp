/*
 * Runs the kelvar binary in a fresh scratch directory for each test and pins down its command
 * line: exit codes, exact messages, and the files left afterwards. Arguments are mostly relative
 * to that directory, while many messages are compared with absolute paths built by path(). Most
 * sources are empty because the driver is under test, not the language; `int y = ;` stands where a
 * source must not compile. The fixture's teardown then hands the generated files to Node.js, so a
 * test can also fail there.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

// HelpTextIsExact spells this line out again, so a new version has to be entered in both places.
const char kVersion[] = "Kelvar(tm) v.0.9.2\n";
const char kOkSummary[] = " OK  (0) errors and (0) warnings\n";

class Driver : public ScratchTest {};

TEST_F(Driver, NoArgumentsAskForInput) {
  const auto r = kelvar({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "No input file has been specified.\n");
  EXPECT_EQ(r.out, "");
}

// Alone, `-x` ends with exit code 1, so the zero for `-v -x` shows that the later option has no
// effect.
TEST_F(Driver, VersionStopsBeforeLaterArguments) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"-v"}, {"--version"}, {"-v", "-x"}}) {
    const auto r = kelvar(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kVersion);
  }
}

TEST_F(Driver, HelpTextIsExact) {
  const auto r = kelvar({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Kelvar(tm) v.0.9.2\n\n  Usage: kelvar [options] [file]\n\n  Options:\n\n"
            "    -d, --debug   \t\tcompile in debug mode\n"
            "    -e, --execute \t\texecute input Kelvar program\n"
            "    -o, --output <path>\t\tthe output target\n"
            "    -v, --version\t\tdisplay the Kelvar compiler version and exit\n\n"
            "  Example:\n\n    kelvar input.kelv\n    kelvar input.kelv -o output.kelv.js\n\n");
  // The search would also hit inside `--help`, so the text may mention neither spelling.
  EXPECT_EQ(r.out.find("-h"), std::string::npos);
}

TEST_F(Driver, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  // Both streams are compared in full: unknown options are reported on stdout, the other errors on
  // stderr. In the first case the missing file ends the run before `-h` can have an effect.
  const std::vector<Case> cases = {
      {{"missing.kelv", "-h"}, "", "ERROR: Invalid input file `missing.kelv'\n"},
      {{""}, "", "ERROR: Invalid input file `'\n"},
      {{"-x"}, "Unknown option -x\n", ""},
      {{"--Debug"}, "Unknown option --Debug\n", ""},
      {{"-o"}, "", "ERROR: Missing value for option -o\n"},
      {{"a.kelv", "--output"}, "", "ERROR: Missing value for option --output\n"},
      {{"a.kelv", "-e", "-o", "x.js"},
       "",
       "FATAL ERROR: Only one of '-e' and '-o' flags can be specified at the same time.\n"},
  };
  write("a.kelv", "");
  for (const auto& c : cases) {
    const auto r = kelvar(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST_F(Driver, CompilesOneFileBesideItself) {
  write("x.KeLv", "");
  const auto r = kelvar({"x.KeLv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The extension is recognised despite its mixed case and comes out in lower case: `x.KeLv` gives
  // `x.kelv.js`.
  EXPECT_EQ(r.out, "Compiling: " + path("x.KeLv") + "\n           -> " + path("x.kelv.js") + "\n" + kOkSummary);
  EXPECT_TRUE(fileExists(path("x.kelv.js")));
}

TEST_F(Driver, OutputNaming) {
  write("notes.txt", "");
  EXPECT_EQ(kelvar({"notes.txt"}).exitCode, 0);
  EXPECT_TRUE(fileExists(path("notes.txt.js")));

  write("b.kelv", "");
  write("a.kelv", "");
  const auto two = kelvar({"b.kelv", "a.kelv"});
  EXPECT_EQ(two.exitCode, 0);
  // The inputs are given as b, a and listed as a, b, so the order is not that of the command line.
  // With two inputs the output name comes from neither of them.
  EXPECT_EQ(two.out.substr(0, two.out.find('\n')), "Compiling: " + path("a.kelv") + ", " + path("b.kelv"));
  EXPECT_TRUE(fileExists(path("app.kelv.js")));

  const auto last = kelvar({"a.kelv", "-o", "first.js", "-o", "second.js"});
  EXPECT_EQ(last.exitCode, 0);
  EXPECT_TRUE(fileExists(path("second.js")));
  EXPECT_FALSE(fileExists(path("first.js")));
}

TEST_F(Driver, DirectoriesAndDuplicates) {
  ASSERT_EQ(mkdir(path("src").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path("src/deep").c_str(), 0700), 0);
  write("src/a.kelv", "");
  write("src/deep/c.KLV", "");
  write("src/b.txt", "");
  const auto r = kelvar({"src", "src/a.kelv"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("WARNING: Duplicate input file `src/a.kelv'\n"), std::string::npos);
  EXPECT_NE(r.out.find("Compiling: " + path("src/a.kelv") + ", " + path("src/deep/c.KLV") + "\n"), std::string::npos);

  ASSERT_EQ(mkdir(path("empty").c_str(), 0700), 0);
  const auto none = kelvar({"empty"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "No input file has been specified.\n");
}

TEST_F(Driver, DirectoryLoopThroughALinkEnds) {
  ASSERT_EQ(mkdir(path("loop").c_str(), 0700), 0);
  write("loop/a.kelv", "");
  ASSERT_EQ(symlink(path("loop").c_str(), path("loop/again").c_str()), 0);
  const auto r = kelvar({"loop"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The newline right after the one path shows that a.kelv was not listed again as
  // loop/again/a.kelv.
  EXPECT_NE(r.out.find("Compiling: " + path("loop/a.kelv") + "\n"), std::string::npos);
}

// Builds dir/deep/D/D/... (twenty folders of 200 bytes each, about 4,000 bytes in all), so that
// an entry of the deepest folder has a path longer than the system allows.
std::string makeDeepFolders(const std::string& dir) {
  std::string relative = "deep";
  EXPECT_EQ(mkdir((dir + "/" + relative).c_str(), 0700), 0);
  for (int i = 0; i < 20; ++i) {
    // Each step adds 201 bytes, so the relative path ends at 4 + 20 * 201 = 4,024 bytes. A
    // 255-byte name below it makes 4,280, over the Linux limit of 4,096, while the folder itself
    // can still be opened if the scratch directory's path is short.
    relative += "/" + std::string(200, 'd');
    EXPECT_EQ(mkdir((dir + "/" + relative).c_str(), 0700), 0);
  }
  return relative;
}

TEST_F(Driver, SourcesBeyondThePathLimitAreReported) {
  const std::string folder = makeDeepFolders(dir);
  write("deep/ok.kelv", "");
  const int fd = open(path(folder).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  const std::string longName = std::string(250, 'f') + ".kelv";
  // The name is resolved from the open folder, since open() would refuse the full path too.
  const int file = openat(fd, longName.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "int y = ;\n", 10), 10);
  close(file);
  const auto r = kelvar({"deep"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ERROR: Failed to open file `" + folder + "/" + longName +
                       "' for reading. Please check if you have read access.\n");
  EXPECT_EQ(r.out.find("OK"), std::string::npos);

  // A folder past the limit cannot be listed, so it may hide sources.
  ASSERT_EQ(unlinkat(fd, longName.c_str(), 0), 0);
  const std::string longFolder = std::string(200, 'e');
  ASSERT_EQ(mkdirat(fd, longFolder.c_str(), 0700), 0);
  close(fd);
  const auto hidden = kelvar({"deep"});
  EXPECT_EQ(hidden.exitCode, 1);
  EXPECT_EQ(hidden.err, "ERROR: Failed to list contents of directory `" + folder + "/" + longFolder +
                            "'. Please check if you have read access.\n");
}

TEST_F(Driver, NeitherFileNorDirectory) {
  // An ordinary open of a FIFO for reading waits for a writer, so a run that opened it before
  // checking its type would hang.
  ASSERT_EQ(mkfifo(path("pipe.kelv").c_str(), 0600), 0);
  const auto r = kelvar({"pipe.kelv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ERROR: `pipe.kelv' is not a file or directory.\n");
}

TEST_F(Driver, UnreadableInputs) {
  // A read that fails after the open: the kernel refuses to read this file at offset 0.
  const auto r = kelvar({"/proc/self/mem", "-o", "out.js"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.err,
      "ERROR: Failed to open file `/proc/self/mem' for reading. Please check if you have read access. (Input/output "
      "error)\n");
  if (geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
  write("locked.kelv", "");
  ASSERT_EQ(chmod(path("locked.kelv").c_str(), 0), 0);
  const auto locked = kelvar({"locked.kelv"});
  EXPECT_EQ(locked.exitCode, 1);
  EXPECT_EQ(locked.err, "ERROR: Failed to open file `" + path("locked.kelv") +
                            "' for reading. Please check if you have read access.\n");
}

TEST_F(Driver, OutputThatCannotBeWritten) {
  write("a.kelv", "");
  ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
  // A path ending in "/" names a folder, never a file of that name.
  for (const std::string output : {"no/such/dir/out.js", "out/", "out/.", "folder", "folder/"}) {
    const auto r = kelvar({"a.kelv", "-o", output});
    EXPECT_EQ(r.exitCode, 1) << output;
    // Only `out/.` ends in a dot, and the message shows it as `out/`.
    const std::string shown = path(output.back() == '.' ? output.substr(0, output.size() - 1) : output);
    EXPECT_EQ(r.err,
              "ERROR: Failed to open file `" + shown + "' for writing. Please check if you have write access.\n");
    EXPECT_FALSE(fileExists(path("out"))) << output;
  }
}

TEST_F(Driver, OutputOverAnInputIsRefused) {
  // The source must not compile: getting only the refusal shows that it comes before any compile
  // error, and the text makes a truncated input visible.
  const std::string broken = "int y = ;\n";
  write("a.kelv", broken);
  write("other.js", "");
  ASSERT_EQ(symlink("a.kelv", path("out.js").c_str()), 0);
  ASSERT_EQ(link(path("a.kelv").c_str(), path("hard.js").c_str()), 0);
  ASSERT_EQ(symlink(".", path("same").c_str()), 0);
  ASSERT_EQ(symlink("a.kelv", path("other.js.map").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    std::string named;  // the output or map the message names
  };
  // The input is reached by its own name, through `./`, a symlink, a hard link and a linked
  // folder, and last only through the map. Comparing resolved paths cannot catch hard.js, since
  // both names are equally real; the identity of the files has to be compared.
  const std::vector<Case> cases = {
      {{"a.kelv", "-o", "a.kelv"}, "a.kelv"},           {{"a.kelv", "-o", "./a.kelv"}, "a.kelv"},
      {{"a.kelv", "-o", "out.js"}, "out.js"},           {{"a.kelv", "-o", "hard.js"}, "hard.js"},
      {{"a.kelv", "-o", "same/a.kelv"}, "same/a.kelv"}, {{"a.kelv", "-d", "-o", "other.js"}, "other.js.map"},
  };
  for (const auto& c : cases) {
    const auto r = kelvar(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.named;
    EXPECT_EQ(r.err, "ERROR: Output file `" + path(c.named) + "' is also an input file.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(path("a.kelv")), broken) << c.named;
  }
  write("m.kelv", "");
  write("m.kelv.js.map", "var keep;");
  // Here the output is free but its map is the second input, and no m.kelv.js may be left behind
  // when the map is refused.
  const auto map = kelvar({"m.kelv", "m.kelv.js.map", "-d", "-o", "m.kelv.js"});
  EXPECT_EQ(map.exitCode, 1);
  EXPECT_EQ(readFile(path("m.kelv.js.map")), "var keep;");
  EXPECT_FALSE(fileExists(path("m.kelv.js")));
}

TEST_F(Driver, MapThatIsTheOutputIsRefused) {
  write("a.kelv", "");
  write("o.js", "keep");
  // With -d, a map written through this link would land on the JavaScript of the same run.
  ASSERT_EQ(symlink("o.js", path("o.js.map").c_str()), 0);
  const auto r = kelvar({"a.kelv", "-d", "-o", "o.js"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "ERROR: Map file `" + path("o.js.map") + "' is the output file `" + path("o.js") + "'.\n");
  EXPECT_EQ(readFile(path("o.js")), "keep");
}

TEST_F(Driver, DebugWritesTheMapAndLinksIt) {
  write("a.kelv", "");
  const auto r = kelvar({"a.kelv", "-d", "-d"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Compiling: " + path("a.kelv") + "\n           -> " + path("a.kelv.js") + "\n           -> " +
                       path("a.kelv.js") + ".map\n" + kOkSummary);
  const std::string js = readFile(path("a.kelv.js"));
  const std::string link = "\n//# sourceMappingURL=file://" + path("a.kelv.js.map");
  // Keeps the subtraction below from wrapping around when the output is shorter than the link
  // line.
  ASSERT_GE(js.size(), link.size());
  EXPECT_EQ(js.substr(js.size() - link.size()), link);
  const std::string map = readFile(path("a.kelv.js.map"));
  EXPECT_NE(map.find("\"version\":3"), std::string::npos);
}

TEST_F(Driver, ExecuteWritesNothing) {
  write("a.kelv", "");
  // Unlike -o, -d may be combined with -e, but no map is written and the output has no `->` line.
  const auto r = kelvar({"a.kelv", "-e", "-d"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Compiling: " + path("a.kelv") + "\n" + kOkSummary);
  EXPECT_FALSE(fileExists(path("a.kelv.js")));
  EXPECT_FALSE(fileExists(path("a.kelv.js.map")));
}

}  // namespace
}  // namespace kelv::e2e
