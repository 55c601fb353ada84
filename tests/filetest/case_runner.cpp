/*
 * Runs one case and reports how its results differ from its expectations. runCase collects the
 * sources, parses the last one for flags and expectations, and has observe copy everything to a
 * scratch folder, compile it there and run the program with Node.js, if given, and with `kelvar
 * -e`. differences then compares the compile and each run with the expectations, and an empty
 * report means they agree. In update mode, update first rewrites the last source from what observe
 * saw, and the comparison still follows. Problems thrown on the way as CaseError or
 * filesystem_error become a FAIL line.
 */
#include "tests/filetest/case_runner.h"

#include <algorithm>
#include <filesystem>

#include "tests/e2e/javascript_check.h"
#include "tests/e2e/process.h"
#include "tests/filetest/case_file.h"
#include "tests/filetest/unified_diff.h"

namespace kelv::filetest {

namespace {

namespace fs = std::filesystem;
using e2e::RunResult;
using e2e::Streams;

const char kOutput[] = "out.js";
const char kCompilingLabel[] = "Compiling: ";
const char kOutputLine[] = "           -> ";
const char kSummaryOk[] = " OK  (";

// The sources of a case, relative to `root`, in byte order of their paths; the last one carries the
// flags and the expectations.
struct Sources {
  fs::path root;
  std::vector<std::string> files;
  // Needs at least one file, which collectSources ensures by throwing for an empty folder.
  fs::path main() const { return root / files.back(); }
};

Sources collectSources(const std::string& casePath) {
  Sources sources;
  const fs::path path(casePath);
  if (fs::is_directory(path)) {
    sources.root = path;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      // Regular files count as sources whatever their extension. The relative paths let observe
      // rebuild the same tree in the scratch folder.
      if (entry.is_regular_file()) sources.files.push_back(fs::relative(entry.path(), path).generic_string());
    }
    // Directory iteration has no specified order. Sorting settles the order on the command line
    // and which file is last: one/main.kelv comes before two/main.kelv, so the second carries the
    // expectations.
    std::sort(sources.files.begin(), sources.files.end());
    if (sources.files.empty()) throw CaseError("the folder holds no source");
  } else if (fs::is_regular_file(path)) {
    sources.root = path.parent_path();
    sources.files.push_back(path.filename().string());
  } else {
    throw CaseError("no such file or folder");
  }
  return sources;
}

void checkFlags(const std::vector<std::string>& flags) {
  for (const auto& flag : flags) {
    if (flag == "-o" || flag == "--output" || flag == "-e" || flag == "--execute") {
      throw CaseError("`// flags:' cannot hold " + flag + ": the runner chooses the output and runs the program");
    }
  }
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains `from` is not
  // replaced again and the loop ends. `from` must not be empty.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The console with paths relative to the case, without the "Compiling:" line and the output paths under it
// (they name the scratch folder and the runner's own output).
std::vector<std::string> consoleLines(const std::string& text, const std::string& scratch) {
  // The folder with its slash goes first, so "/tmp/x/a.kelv" becomes "a.kelv" and a bare "/tmp/x"
  // becomes ".". In the other order the first would come out as "./a.kelv".
  const auto lines = splitLines(replaceAll(replaceAll(text, scratch + "/", ""), scratch, "."));
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Output paths are skipped only directly under a "Compiling:" line; a line of that form
    // elsewhere is kept and compared.
    if (!startsWith(lines[i], kCompilingLabel)) {
      kept.push_back(lines[i]);
      continue;
    }
    while (i + 1 < lines.size() && startsWith(lines[i + 1], kOutputLine)) ++i;
  }
  return kept;
}

struct ProgramRun {
  std::string runner;  // how it was run, for the report
  Expectations result;
  std::string errors;  // its standard error, shown on a failure
};

struct Observed {
  // ran stays false here, so a failed compile is written back without a run section.
  Expectations compiled;
  std::vector<ProgramRun> runs;  // Node.js, then kelvar -e; none when the compile failed
  std::string syntaxProblem;     // what `node --check` says of the output, empty when it accepts it
};

class ScratchFolder {
 public:
  // Canonical, as kelvar's full paths start from the working directory the system reports.
  ScratchFolder() : path_(e2e::makeScratchDirectory("kelv-filetest")) {
    if (path_.empty()) throw CaseError("cannot make a scratch folder under /tmp");
    path_ = fs::canonical(path_).string();
  }
  ~ScratchFolder() { e2e::removeDirectory(path_); }
  // A copy would remove the same folder a second time, perhaps while the other object still uses
  // it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

ProgramRun programRun(const std::string& runner, const Expectations& compiled, const RunResult& run,
                      std::vector<std::string> lines) {
  // Starts from the compile's results, so that each run holds complete expectations which update
  // can write out as they are.
  ProgramRun result{runner, compiled, run.err};
  result.result.ran = true;
  result.result.runExit = run.exitCode;
  result.result.runLines = std::move(lines);
  return result;
}

Observed observe(const Sources& sources, const CaseFile& file, const RunnerOptions& options) {
  ScratchFolder scratch;
  for (const auto& name : sources.files) {
    const fs::path target = fs::path(scratch.path()) / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(sources.root / name, target);
  }
  // Sources come first as relative paths, then the case's flags. The compile gets its own copy
  // with -o added, as the later -e run must not carry that option.
  std::vector<std::string> args = sources.files;
  args.insert(args.end(), file.flags.begin(), file.flags.end());

  Observed observed;
  std::vector<std::string> compileArgs = args;
  compileArgs.insert(compileArgs.end(), {"-o", kOutput});
  const RunResult compiled = e2e::runProgram(options.kelvar, compileArgs, scratch.path(), Streams::Merged);
  observed.compiled.compileExit = compiled.exitCode;
  observed.compiled.compileLines = consoleLines(compiled.out, scratch.path());
  // No runs are recorded after a failed compile, and differences and update take the empty list as
  // the sign of it.
  if (compiled.exitCode != 0) return observed;

  if (!options.node.empty()) {
    observed.syntaxProblem = e2e::javaScriptFileProblem(options.node, scratch.path() + "/" + kOutput);
    const RunResult run = e2e::runProgram(options.node, {kOutput}, scratch.path());
    observed.runs.push_back(programRun("node " + std::string(kOutput), observed.compiled, run, splitLines(run.out)));
  }
  // What the program prints follows the compiler's summary line.
  args.push_back("-e");
  RunResult run = e2e::runProgram(options.kelvar, args, scratch.path());
  const auto lines = splitLines(run.out);
  const auto summary =
      std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return startsWith(line, kSummaryOk); });
  // Without a summary line there is no telling where the program's output starts. All of it then
  // moves to the errors for the report, and the printed lines stay empty.
  if (summary == lines.end()) run.err = run.out + run.err;
  std::vector<std::string> printed(summary == lines.end() ? lines.end() : summary + 1, lines.end());
  observed.runs.push_back(programRun("kelvar -e", observed.compiled, run, std::move(printed)));
  return observed;
}

std::string indented(const std::string& text) {
  std::string result;
  for (const auto& line : splitLines(text)) result += "    " + line + "\n";
  return result;
}

// The differences from the expectations, as unified diffs in the case's own comment syntax.
std::string differences(const CaseFile& file, const Observed& observed) {
  std::string report;
  if (!file.hasExpectations) report += "The case has no expectations yet.\n";
  // A default Expectations would still give the line "// ---- compile: exit 0 ----", so a case
  // without expectations is compared with no lines at all and the diff shows the whole section as
  // new.
  const auto expectedCompile = file.hasExpectations ? compileSection(file.expected) : std::vector<std::string>();
  const std::string compileDiff = unifiedDiff(expectedCompile, compileSection(observed.compiled), "expected", "kelvar");
  if (!compileDiff.empty()) report += "The compiler's console or exit code differs:\n" + compileDiff;
  if (!observed.syntaxProblem.empty()) {
    report += "Node.js rejects the generated " + std::string(kOutput) + ":\n" + indented(observed.syntaxProblem);
  }
  if (observed.runs.empty()) {
    // A case that expects a silent run gives no diff here; the changed exit code already shows in
    // the compile diff.
    const std::string runDiff = unifiedDiff(runSection(file.expected), {}, "expected", "not run (compile failed)");
    if (!runDiff.empty()) report += "The program was to run, but did not compile:\n" + runDiff;
  }
  for (const auto& run : observed.runs) {
    const std::string runDiff = unifiedDiff(runSection(file.expected), runSection(run.result), "expected", run.runner);
    if (runDiff.empty()) continue;
    report += "What the program prints under `" + run.runner + "' differs:\n" + runDiff;
    // Standard error is not compared. It appears only beside a run whose output or exit code
    // differs.
    if (!run.errors.empty()) report += "  its standard error:\n" + indented(run.errors);
  }
  return report;
}

// Rewrites the case from what the compiler and the program print, until a rerun gives the same text (a
// message can name the last line of the file, which the expectations themselves move).
void update(const Sources& sources, CaseFile& file, const RunnerOptions& options) {
  for (int round = 0; round < 4; ++round) {
    const Observed observed = observe(sources, file, options);
    // The first run is the one under Node.js when there is one, else the one under `kelvar -e`.
    const Expectations& actual = observed.runs.empty() ? observed.compiled : observed.runs.front().result;
    const std::string text = withExpectations(file.program, actual);
    if (text == e2e::readFile(sources.main().string())) return;
    if (!e2e::writeFile(sources.main().string(), text)) throw CaseError("cannot write the updated expectations");
    // Refreshes the caller's CaseFile as well, so the comparison after the update uses the new
    // expectations.
    file = parseCaseFile(text);
  }
}

}  // namespace

bool runCase(const std::string& casePath, const std::string& name, const RunnerOptions& options, std::ostream& out) {
  const std::string title = name == casePath ? name : name + " (" + casePath + ")";
  try {
    const Sources sources = collectSources(casePath);
    CaseFile file;
    try {
      file = parseCaseFile(e2e::readFile(sources.main().string()));
      checkFlags(file.flags);
    } catch (const CaseError& error) {
      throw CaseError(sources.files.back() + ": " + error.what());
    }
    // A pending case is left alone in update mode, as its present wrong output would otherwise
    // become the expectation.
    if (options.update && file.pending.empty()) update(sources, file, options);
    // Observes afresh even after an update, so an update still fails when Node.js and `kelvar -e`
    // disagree, as just one of them can match the expectations.
    const std::string report = differences(file, observe(sources, file, options));
    if (!file.pending.empty()) {
      // For a pending case the result is turned round: agreement fails it, so that the marker does
      // not outlive the problem.
      if (report.empty()) {
        out << "FAIL " << title << ": the case passes now; remove its `// pending:' line\n";
        return false;
      }
      out << "PENDING " << title << ": fails as expected (" << file.pending << ")\n" << report;
      return true;
    }
    if (report.empty()) {
      out << "PASS " << title << "\n";
      return true;
    }
    out << "FAIL " << title << "\n"
        << report << "After checking the new results, accept them with: scripts/update-file-tests.sh " << name << "\n";
    return false;
  } catch (const CaseError& error) {
    out << "FAIL " << title << ": " << error.what() << "\n";
  } catch (const fs::filesystem_error& error) {
    out << "FAIL " << title << ": " << error.what() << "\n";
  }
  return false;
}

}  // namespace kelv::filetest
