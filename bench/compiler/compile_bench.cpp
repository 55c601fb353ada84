// Prints the time of whole compiles of a small program and of a larger generated one.
// Usage: compile_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "parser/serial/stdlib_loader.h"

namespace {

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

}  // namespace

int main(int argc, char* argv[]) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
  std::printf("empty program:          %8.3f ms per compile\n", millisecondsPerCompile("", rounds));
  std::printf("10 small functions:     %8.3f ms per compile\n", millisecondsPerCompile(generatedProgram(10), rounds));
  std::printf("1000 small functions:   %8.3f ms per compile\n",
              millisecondsPerCompile(generatedProgram(1000), rounds > 10 ? rounds / 10 : 1));
  return 0;
}
