// What re-reading ambiguous constructs costs as a file grows: a statement of nested generic
// calls in function expressions (every level a choice point that re-reads all inside it),
// followed by N plain lines. Strict parsing stops at the statement's error; tolerant parsing
// reads the whole file inside its unclosed body. Prints tokens read and time per byte for each
// N: both stay flat when every statement pays for its forks with its own length.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "parser/parse.h"

namespace {

std::string prefix() {
  std::string text;
  for (int i = 0; i < 24; ++i) text += "f<T>(function () { ";
  text += "f<T>() { x; ";
  for (int i = 0; i < 24; ++i) text += "}); ";
  return text + "\n";
}

struct Cost {
  std::uint64_t tokens = 0;
  double seconds = 1e100;
};

Cost measure(const std::string& source, std::uint32_t options, int runs) {
  Cost cost;
  for (int run = 0; run < runs; ++run) {
    kelv::parser::ParseWork work;
    const auto started = std::chrono::steady_clock::now();
    try {
      kelv::parser::parseShared(source, std::make_shared<std::string>("bench.kelv"),
                                options | kelv::parser::NoSymbolTablesOption, &work);
    } catch (const kelv::parser::ParseError&) {
    }
    cost.seconds =
        std::min(cost.seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    cost.tokens = work.tokensRead;
  }
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("%8s %9s | %10s %8s %9s %8s | %10s %8s %9s %8s\n", "N", "bytes", "strict tok", "tok/B", "ms", "us/B",
              "tolerant", "tok/B", "ms", "us/B");
  for (std::size_t lines : {1000u, 4000u, 16000u, 64000u}) {
    std::string source = prefix();
    for (std::size_t i = 0; i < lines; ++i) source += "y;\n";
    const double bytes = static_cast<double>(source.size());
    std::printf("%8zu %9zu", lines, source.size());
    for (std::uint32_t options : {0u, static_cast<std::uint32_t>(kelv::parser::TolerantOption)}) {
      const Cost cost = measure(source, options, runs);
      std::printf(" | %10llu %8.2f %9.1f %8.2f", static_cast<unsigned long long>(cost.tokens),
                  static_cast<double>(cost.tokens) / bytes, cost.seconds * 1e3, cost.seconds * 1e6 / bytes);
    }
    std::printf("\n");
  }
  // The same lines without the statement, for comparison.
  std::string plain;
  for (int i = 0; i < 64000; ++i) plain += "y;\n";
  const Cost cost = measure(plain, kelv::parser::TolerantOption, runs);
  std::printf("plain 64000 lines: %llu tokens, %.1f ms, %.2f us/B\n", static_cast<unsigned long long>(cost.tokens),
              cost.seconds * 1e3, cost.seconds * 1e6 / static_cast<double>(plain.size()));
  return 0;
}
