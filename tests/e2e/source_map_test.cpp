// Source maps of `kelvar -d` as their consumers read them: the consumer of the `source-map`
// package (installed with npm into the build tree) and Node.js's own stack-trace mapping.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace kelv::e2e {
namespace {

const std::string kFixtures = std::string(E2E_FIXTURES) + "/source_map";
const std::string kMarker = "\n//# sourceMappingURL=";

bool found(const std::string& program) {
  const std::string missing = "-NOTFOUND";
  return !program.empty() && !(program.size() >= missing.size() &&
                               program.compare(program.size() - missing.size(), missing.size(), missing) == 0);
}

// The package directory, installing the package on first use; `problem` says why there is none.
// Test processes run in parallel, so the install is done under a lock by the first one.
struct Package {
  std::string dir;
  std::string problem;
};

Package installPackage() {
  const std::string dir = NPM_PACKAGES_DIR;
  const std::string installed = dir + "/node_modules/source-map/package.json";
  ::mkdir(dir.c_str(), 0755);
  const int lock = ::open((dir + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return {"", "cannot lock " + dir + "/.lock"};
  Package package{dir, ""};
  if (!fileExists(installed)) {
    // No package.json or lockfile is written: the directory only holds node_modules.
    const RunResult r = runProgram(
        NPM_BIN_DEFAULT,
        {"install", "--no-save", "--no-package-lock", "--no-audit", "--no-fund", "--prefix", dir, "source-map@0.7"},
        dir, Streams::Merged);
    if (r.exitCode != 0 || !fileExists(installed)) package = {"", "npm install source-map@0.7 failed:\n" + r.out};
  }
  ::close(lock);
  return package;
}

const Package& sourceMapPackage() {
  static const Package package = installPackage();
  return package;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class SourceMap : public ScratchTest {
 protected:
  void SetUp() override {
    if (!found(nodePath())) GTEST_SKIP() << "Node.js is not installed: source maps are not read back";
    if (!found(NPM_BIN_DEFAULT)) GTEST_SKIP() << "npm is not installed: the source-map package cannot be had";
    ScratchTest::SetUp();
    ASSERT_TRUE(sourceMapPackage().problem.empty()) << sourceMapPackage().problem;
  }

  void compile(const std::vector<std::string>& args) {
    const RunResult r = kelvar(args);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }

  // read_map.js in one of its modes, on files of the scratch directory; its standard output.
  std::string readMap(const std::vector<std::string>& args) {
    std::vector<std::string> all{kFixtures + "/read_map.js", sourceMapPackage().dir};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = runProgram(nodePath(), all, dir);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return r.out;
  }

  std::string check(const std::string& js) { return readMap({"check", js + ".map", js}); }
  std::string at(const std::string& js, const std::string& needle) { return readMap({"at", js + ".map", js, needle}); }

  // The lines of the check that are not "source" or "mappings": each one a mapping outside its file.
  static std::vector<std::string> problems(const std::string& checked) {
    std::vector<std::string> bad;
    for (const std::string& line : splitLines(checked)) {
      if (line.rfind("source ", 0) != 0 && line.rfind("mappings ", 0) != 0) bad.push_back(line);
    }
    return bad;
  }
};

// Three files compiled together; the main file in each line-ending style JavaScript knows.
// The main file and the module file write code; the declarations-only file writes none.
TEST_F(SourceMap, MultiFileMapStaysInsideEachSourceAndLine) {
  const struct {
    const char* name;
    const char* lineEnd;
  } endings[] = {{"lf", "\n"}, {"crlf", "\r\n"}, {"cr", "\r"}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    const std::string folder = std::string(ending.name) + "/";
    ASSERT_EQ(::mkdir(path(ending.name).c_str(), 0755), 0);
    write(folder + "main.kelv", replaceAll(readFile(kFixtures + "/shop/main.kelv"), "\n", ending.lineEnd));
    write(folder + "catalog.kelv", readFile(kFixtures + "/shop/catalog.kelv"));
    write(folder + "env.kelv", readFile(kFixtures + "/shop/env.kelv"));
    const std::string js = folder + "app.kelv.js";
    compile({folder + "main.kelv", folder + "catalog.kelv", folder + "env.kelv", "-d", "-o", js});

    const std::string checked = check(js);
    EXPECT_EQ(
        checked.rfind(
            "source " + path(folder + "catalog.kelv") + "\nsource " + path(folder + "main.kelv") + "\nmappings ", 0),
        0u)
        << checked;
    EXPECT_EQ(checked.find("env.kelv"), std::string::npos) << checked;
    EXPECT_EQ(checked.find("mappings 0\n"), std::string::npos) << checked;
    EXPECT_EQ(problems(checked), std::vector<std::string>{}) << checked;

    // Spots across the file: each maps to the start of the same text in the source.
    const struct {
      const char* needle;
      const char* expected;
    } spots[] = {
        {"square(i)", "main.kelv:9:11 square square(i)"},
        {"count++", "main.kelv:17:22 count count++"},
        {"Math.max", "main.kelv:38:17 Math Math.max"},
        {"[1,2,3]", "main.kelv:42:48 null [1, 2, "},
    };
    for (const auto& spot : spots) {
      EXPECT_EQ(at(js, spot.needle), path(folder + spot.expected) + "\n") << spot.needle;
    }
  }
}

// Node.js maps the frames of a thrown error back through the map. It follows only relative and
// data: URLs, so the run uses a copy whose marker names the map relatively.
TEST_F(SourceMap, NodeStackTracePointsAtKelvarLines) {
  const struct {
    const char* name;
    const char* folder;
    const char* prefix;  // source lines before the throwing function
    int throwLine;
  } cases[] = {
      {"plain", "plain", "", 3},
      // A folder whose file URI needs escapes.
      {"escaped folder", "my dir #1", "", 3},
      // Line continuations inside strings end lines of the generated code as well.
      {"continued with CR", "cr", "var a = \"one\\\rtwo\";\n", 5},
      {"continued with CR LF", "crlf", "var a = \"one\\\r\ntwo\";\n", 5},
      {"continued with U+2028", "ls", "var a = \"one\\\xE2\x80\xA8two\";\n", 5},
      {"continued with U+2029", "ps", "var a = \"one\\\xE2\x80\xA9two\";\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::mkdir(path(c.folder).c_str(), 0755), 0);
    const std::string source = path(std::string(c.folder) + "/boom.kelv");
    write(std::string(c.folder) + "/boom.kelv",
          std::string("external Error;\n") + c.prefix + "void boom() {\n  throw new Error(\"x\");\n}\nboom();\n");
    compile({source, "-d"});

    const std::string js = readFile(source + ".js");
    const std::size_t marker = js.rfind(kMarker);
    ASSERT_NE(marker, std::string::npos);
    ASSERT_EQ(js.find('\n', marker + 1), std::string::npos) << "the marker line is the last line";
    writeFile(source + ".run.js", js.substr(0, marker) + kMarker + "boom.kelv.js.map");

    const RunResult r = runProgram(nodePath(), {"--enable-source-maps", source + ".run.js"}, path(c.folder));
    EXPECT_EQ(r.exitCode, 1);
    const std::string line = std::to_string(c.throwLine);
    EXPECT_NE(r.err.find("Error: x\n    at boom (" + source + ":" + line + ":9)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" (" + source + ":" + std::to_string(c.throwLine + 2) + ":1)\n"), std::string::npos) << r.err;
  }
}

// Columns, generated and original, count UTF-16 code units, as JavaScript strings do: text
// before a statement on the same line that holds non-ASCII characters, one of them outside the
// basic plane, must not move the statement's mapping.
TEST_F(SourceMap, ColumnsCountUtf16Units) {
  const struct {
    const char* name;
    const char* line;  // second line of the source, after "external console;"
    const char* needle;
    const char* expected;
  } cases[] = {
      {"string literal", "var s = \"\xC3\xA9\xF0\x9F\x98\x80\xC3\xBC\"; console.log(s);", "console.log(s)",
       "u.kelv:2:16 console console.log(s)"},
      {"identifier", "var caf\xC3\xA9 = 1; var \xC3\xBC = caf\xC3\xA9; console.log(\xC3\xBC);", "console.log",
       "u.kelv:2:28 console console.log"},
      {"comment (source side only)", "/* \xF0\x9F\x98\x80\xF0\x9F\x98\x80 */ console.log(1);", "console.log",
       "u.kelv:2:11 console console.log"},
      {"regular expression", "var r = /\xF0\x9F\x98\x80x/g; console.log(r);", "console.log(r)",
       "u.kelv:2:16 console console.log(r)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("u.kelv", std::string("external console;\n") + c.line + "\n");
    compile({"u.kelv", "-d"});
    EXPECT_EQ(at("u.kelv.js", c.needle), path(c.expected) + "\n");
    EXPECT_EQ(problems(check("u.kelv.js")), std::vector<std::string>{});
  }
}

// The map's "sources" and the marker line are file URIs: spaces, "#", "%" and non-ASCII bytes
// are percent-encoded, so that a consumer gets the same path back.
TEST_F(SourceMap, FileUrisArePercentEncoded) {
  const std::string folder = "my dir #1/100% \xC3\xBC";
  const std::string encoded = "file://" + dir + "/my%20dir%20%231/100%25%20%C3%BC";
  ASSERT_EQ(::mkdir(path("my dir #1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path(folder).c_str(), 0755), 0);
  write(folder + "/a b.kelv", "external console;\nconsole.log(1);\n");
  compile({folder + "/a b.kelv", "-d"});

  const std::string js = readFile(path(folder + "/a b.kelv.js"));
  const std::string marker = kMarker + encoded + "/a%20b.kelv.js.map";
  ASSERT_GE(js.size(), marker.size());
  EXPECT_EQ(js.substr(js.size() - marker.size()), marker);
  const std::string map = readFile(path(folder + "/a b.kelv.js.map"));
  EXPECT_NE(map.find("\"sources\":[\"" + encoded + "/a%20b.kelv\"]"), std::string::npos) << map;
  // The consumer decodes the URI back to the file.
  const std::string checked = check(folder + "/a b.kelv.js");
  EXPECT_EQ(checked.rfind("source " + path(folder + "/a b.kelv") + "\nmappings ", 0), 0u) << checked;
  EXPECT_EQ(problems(checked), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelv::e2e
