// Parses a source of about 100,000 lines with its symbol tables and reports lines per
// second and heap bytes per line.
// Usage: source_bench typed [runs]         a generated, fully typed program
//        source_bench file PATH [runs]     the file repeated up to 100,000 lines
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/parser/bench_memory.h"
#include "bench/parser/typed_program.h"
#include "parser/parse.h"

namespace {

constexpr long kTargetLines = 100000;

long countLines(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

bool readRepeated(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string once = buffer.str();
  if (once.empty()) return false;
  if (once.back() != '\n') once += '\n';
  const long perCopy = std::max(1L, countLines(once));
  for (long lines = 0; lines < kTargetLines; lines += perCopy) out += once;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source;
  int nextArg = 2;
  if (argc > 1 && std::strcmp(argv[1], "typed") == 0) {
    source = kelv::bench::generateTypedProgram(static_cast<int>(kTargetLines));
  } else if (argc > 2 && std::strcmp(argv[1], "file") == 0) {
    if (!readRepeated(argv[2], source)) {
      std::fprintf(stderr, "cannot read %s\n", argv[2]);
      return 1;
    }
    nextArg = 3;
  } else {
    std::fprintf(stderr, "usage: source_bench typed [runs] | source_bench file PATH [runs]\n");
    return 1;
  }
  const int runs = argc > nextArg ? std::max(1, std::atoi(argv[nextArg])) : 3;
  const long lines = countLines(source);
  double best = 1e100;
  std::size_t heapPerRun = 0;
  const std::size_t residentBefore = kelv::bench::peakResidentBytes();
  for (int run = 0; run < runs; ++run) {
    const std::size_t heapBefore = kelv::bench::heapBytesInUse();
    const auto started = std::chrono::steady_clock::now();
    try {
      auto program = kelv::parser::parse(source, "bench.kelv", 0);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      best = std::min(best, seconds);
      heapPerRun = std::max(heapPerRun, kelv::bench::heapBytesInUse() - heapBefore);
      if (program->body.empty()) return 1;
    } catch (const kelv::parser::ParseError& error) {
      std::fprintf(stderr, "parse error: %s (line %lld)\n", error.message.c_str(), static_cast<long long>(error.line));
      return 1;
    }
  }
  const std::size_t residentGrowth = kelv::bench::peakResidentBytes() - residentBefore;
  std::printf("parsed %ld lines (%zu bytes) with symbol tables in %.3f s: %.0f lines/s\n", lines, source.size(), best,
              lines / best);
  // The peak resident growth is the memory figure; the allocator's count also holds address
  // space reserved for aligned arena chunks and never touched.
  std::printf("peak resident growth: %.0f bytes/line; allocated: %.0f bytes/line\n",
              static_cast<double>(residentGrowth) / lines, static_cast<double>(heapPerRun) / lines);
  return 0;
}
