// Prints the time of whole compiles of a small program and of a larger generated one, or, with
// "typed", processor time and peak memory per line of compiling generated programs through code
// generation at 10k, 30k, 100k and 300k lines, in two shapes: "realistic" (many module files of
// classes with virtual methods named alike across modules, see realistic_program.h) and "single"
// (one file of modules without a virtual method). Each size runs in a process of its own, so that
// the peak resident set is that size's alone.
// With "phases", the processor time of each phase of one compile, with the memory in use after it,
// the most in use during it (over what was in use before) and the peak resident set so far: the
// program of the given size and shape, or with 0 lines the empty program (the library alone).
// With "write", the program's files are written into a directory (to compile them with kelvar).
// With "files", one module reopened in many files, each block calling the previous one plainly and
// qualified, against the same blocks in one file: processor time per block at three sizes, each
// size in a process of its own.
// Usage: compile_bench [rounds] | compile_bench typed [runs] [lines] [shape]
//        | compile_bench phases [lines] [shape] | compile_bench write shape lines directory
//        | compile_bench files [runs] [blocks]
// (with lines, only that size is compiled: for a profiler; with no shape, both)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/compiler/realistic_program.h"
#include "bench/parser/typed_program.h"
#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

#if KELV_JEMALLOC
// jemalloc's control entry (its header is not needed for this one call).
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue, std::size_t newLength);
#endif

namespace {

// Bytes the allocator has handed out and not had back.
double bytesInUse() {
#if KELV_JEMALLOC
  std::uint64_t epoch = 1;
  std::size_t length = sizeof(epoch);
  mallctl("epoch", &epoch, &length, &epoch, length);  // refreshes the statistics
  std::size_t allocated = 0;
  length = sizeof(allocated);
  if (mallctl("stats.allocated", &allocated, &length, nullptr, 0) != 0) return 0;
  return static_cast<double>(allocated);
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

// The most bytes this thread had allocated, net of frees, since the last reset (jemalloc
// counts per thread; 0 without it).
double threadPeakBytes(bool reset) {
#if KELV_JEMALLOC
  if (reset) {
    mallctl("thread.peak.reset", nullptr, nullptr, nullptr, 0);
    return 0;
  }
  std::uint64_t peak = 0;
  std::size_t length = sizeof(peak);
  if (mallctl("thread.peak.read", &peak, &length, nullptr, 0) != 0) return 0;
  return static_cast<double>(peak);
#else
  static_cast<void>(reset);
  return 0;
#endif
}

std::string generatedProgram(int functions) {
  std::string text;
  for (int i = 0; i < functions; ++i) {
    text += "int f" + std::to_string(i) + "(int a, int b) {\n  int c = a * " + std::to_string(i) +
            " + b;\n  if (c > 10) { return c - 1; }\n  return c;\n}\n";
  }
  return text;
}

double millisecondsPerCompile(const std::string& source, int rounds) {
  const std::vector<kelv::compiler::SourceFile> files = {{"/bench/app.kelv", source, false}};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    auto compiler = kelv::compiler::ICompiler::create();
    if (!kelv::parser::serial::hasEmbeddedStandardLibrary()) compiler->disableStandardLibrary();
    kelv::compiler::CompileResult result;
    std::string text;
    compiler->compile(result, files, text, false);
  }
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / rounds;
}

// The files of a generated program of about `lines` lines in the given shape.
std::vector<kelv::compiler::SourceFile> generatedFiles(const std::string& shape, int lines) {
  std::vector<kelv::compiler::SourceFile> files;
  if (shape == "single") {
    std::string main;
    std::string modules = kelv::bench::generateTypedProgram(lines, &main);
    files.push_back({"/bench/shop.kelv", std::move(modules), false});
    files.push_back({"/bench/main.kelv", std::move(main), false});
    return files;
  }
  for (auto& file : kelv::bench::generateRealisticProgram(lines)) {
    files.push_back({std::move(file.path), std::move(file.text), false});
  }
  return files;
}

long lineCount(const std::vector<kelv::compiler::SourceFile>& files) {
  long lines = 0;
  for (const auto& file : files) lines += std::count(file.content.begin(), file.content.end(), '\n');
  return lines;
}

// Best of `runs` compiles, in processor seconds; the error count is printed with it, so that a
// figure over a rejected program is not taken for real.
// Like kelvar, each compile is given its texts to release once parsed: the last one takes the
// generated texts themselves, so that the peak holds what kelvar's would.
double bestCompileSeconds(std::vector<kelv::compiler::SourceFile> files, int runs, std::size_t& errors,
                          std::size_t& outputBytes) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto compiler = kelv::compiler::ICompiler::create();
    if (!kelv::parser::serial::hasEmbeddedStandardLibrary()) compiler->disableStandardLibrary();
    kelv::compiler::CompileResult result;
    std::string text;
    std::vector<kelv::compiler::SourceFile> given = i + 1 < runs ? files : std::move(files);
    // Processor time of this thread: the figure a busy machine disturbs least.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    compiler->compile(result, std::move(given), text, false);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    best = std::min(best, (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9);
    errors = result.diagnostics.errors.size() + result.diagnostics.warnings.size();
    outputBytes = text.size();
  }
  return best;
}

// The i-th block of module A: its function calls the one before it, plainly and qualified.
std::string reopenedBlock(int i) {
  const std::string calls = i == 0 ? "" : "f" + std::to_string(i - 1) + "(); A.f" + std::to_string(i - 1) + "(); ";
  return "module A { void f" + std::to_string(i) + "() { " + calls + "} }\n";
}

int filesBenchmark(int runs, int onlyBlocks) {
  std::printf("%10s %14s %14s %14s %14s %8s\n", "blocks", "files cpu ms", "files us/blk", "one file ms", "one us/blk",
              "errors");
  std::vector<int> targets = {6250, 12500, 25000};
  if (onlyBlocks > 0) targets = {onlyBlocks};
  for (const int blocks : targets) {
    // Each size in a process of its own: a compile leaves the process warmer for the next.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) {
      int status = 0;
      waitpid(child, &status, 0);
      continue;
    }
    std::vector<kelv::compiler::SourceFile> many;
    std::string all;
    for (int i = 0; i < blocks; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/bench/m%06d.kelv", i);
      many.push_back({name, reopenedBlock(i), false});
      all += reopenedBlock(i);
    }
    const std::string main = "import A;\nf" + std::to_string(blocks - 1) + "();\n";
    many.push_back({"/bench/main.kelv", main, false});
    std::size_t errors = 0, manyErrors = 0, outputBytes = 0;
    const double manySeconds = bestCompileSeconds(std::move(many), runs, manyErrors, outputBytes);
    const double oneSeconds = bestCompileSeconds(
        {{"/bench/modules.kelv", std::move(all), false}, {"/bench/main.kelv", main, false}}, runs, errors, outputBytes);
    std::printf("%10d %14.1f %14.2f %14.1f %14.2f %8zu\n", blocks, manySeconds * 1e3, manySeconds * 1e6 / blocks,
                oneSeconds * 1e3, oneSeconds * 1e6 / blocks, manyErrors + errors);
    std::fflush(stdout);
    _exit(0);
  }
  return 0;
}

int typedBenchmark(int runs, int onlyLines, const std::string& onlyShape) {
  std::printf("%-10s %8s %6s %12s %10s %10s %10s %8s %12s\n", "shape", "lines", "files", "best cpu ms", "lines/s",
              "us/line", "peak KB/l", "diags", "output B");
  std::vector<int> targets = {10000, 30000, 100000, 300000};
  if (onlyLines > 0) targets = {onlyLines};
  std::vector<std::string> shapes = {"realistic", "single"};
  if (!onlyShape.empty()) shapes = {onlyShape};
  for (const std::string& shape : shapes) {
    for (const int target : targets) {
      std::fflush(stdout);
      const pid_t child = fork();
      if (child == 0) {
        std::vector<kelv::compiler::SourceFile> files = generatedFiles(shape, target);
        const long lines = lineCount(files);
        const std::size_t fileCount = files.size();
        std::size_t diagnostics = 0;
        std::size_t outputBytes = 0;
        const double seconds = bestCompileSeconds(std::move(files), runs, diagnostics, outputBytes);
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%-10s %8ld %6zu %12.1f %10.0f %10.2f %10.2f %8zu %12zu\n", shape.c_str(), lines, fileCount,
                    seconds * 1e3, lines / seconds, seconds * 1e6 / lines, usage.ru_maxrss / double(lines), diagnostics,
                    outputBytes);
        std::fflush(stdout);
        _exit(0);
      }
      int status = 0;
      waitpid(child, &status, 0);
    }
  }
  return 0;
}

int writeProgram(const std::string& shape, int lines, const std::string& directory) {
  for (const auto& file : generatedFiles(shape, lines)) {
    const std::string name = file.path.substr(file.path.rfind('/') + 1);
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out << file.content;
    if (!out) {
      std::fprintf(stderr, "cannot write %s/%s\n", directory.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}

double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// The same steps a whole compile takes, one at a time, each timed.
int phasesBenchmark(int lines, const std::string& shape) {
  std::vector<kelv::compiler::SourceFile> files;
  if (lines > 0) {
    files = generatedFiles(shape, lines);
  } else {
    files = {{"/bench/app.kelv", "", false}};
  }
  auto compiler = kelv::compiler::ICompiler::create();
  if (!kelv::parser::serial::hasEmbeddedStandardLibrary()) compiler->disableStandardLibrary();
  struct Phase {
    const char* name;
    double seconds;
    double megabytesInUse;  // after the phase
    double peakResidentMegabytes;  // of the process so far
    double peakRiseMegabytes;      // the most in use during the phase, over what was in use before
  };
  std::vector<Phase> phases;
  auto timed = [&](const char* name, auto&& step) {
    threadPeakBytes(true);
    const double start = threadSeconds();
    step();
    const double seconds = threadSeconds() - start;
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    phases.push_back({name, seconds, bytesInUse() / 1e6, usage.ru_maxrss / 1e3, threadPeakBytes(false) / 1e6});
  };
  std::string text;
  timed("parse and load library", [&] { compiler->parseOnly(files, 0); });
  timed("link", [&] { compiler->link(); });
  timed("type check", [&] { compiler->typeCheck(); });
  timed("semantic analysis", [&] { compiler->semanticAnalysis(); });
  timed("flow analysis", [&] { compiler->flowAnalysis(); });
  timed("lowering before dce", [&] { compiler->transformPhase1(); });
  timed("dce", [&] { compiler->runDce(); });
  timed("lowering after dce", [&] { compiler->transformPhase2(); });
  timed("dce again", [&] { compiler->runDce(); });
  timed("code generation", [&] { text = compiler->generateCode(); });
  double total = 0;
  for (const Phase& phase : phases) total += phase.seconds;
  for (const Phase& phase : phases) {
    std::printf("%-24s %10.2f ms %6.1f%% %8.1f MB in use %8.1f MB peak rise %8.1f MB peak resident\n", phase.name,
                phase.seconds * 1e3, 100 * phase.seconds / total, phase.megabytesInUse, phase.peakRiseMegabytes,
                phase.peakResidentMegabytes);
  }
  std::printf("%-24s %10.2f ms (errors %zu, output %zu B)\n", "total", total * 1e3,
              compiler->getDiagnostics().errors.size(), text.size());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "files") == 0) {
    return filesBenchmark(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1, argc > 3 ? std::atoi(argv[3]) : 0);
  }
  if (argc > 1 && std::strcmp(argv[1], "typed") == 0) {
    return typedBenchmark(argc > 2 ? std::max(1, std::atoi(argv[2])) : 1, argc > 3 ? std::atoi(argv[3]) : 0,
                          argc > 4 ? argv[4] : "");
  }
  if (argc > 1 && std::strcmp(argv[1], "phases") == 0) {
    return phasesBenchmark(argc > 2 ? std::atoi(argv[2]) : 0, argc > 3 ? argv[3] : "realistic");
  }
  if (argc > 4 && std::strcmp(argv[1], "write") == 0) return writeProgram(argv[2], std::atoi(argv[3]), argv[4]);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  std::printf("empty program:          %8.3f ms per compile\n", millisecondsPerCompile("", rounds));
  std::printf("10 small functions:     %8.3f ms per compile\n", millisecondsPerCompile(generatedProgram(10), rounds));
  std::printf("1000 small functions:   %8.3f ms per compile\n",
              millisecondsPerCompile(generatedProgram(1000), rounds > 10 ? rounds / 10 : 1));
  return 0;
}
