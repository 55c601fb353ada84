// libFuzzer entry for the whole compiler: any bytes, compiled as the main file from parsing
// through code generation, must end in diagnostics or an output; an exception (an internal
// error) is a finding like a crash. The first byte chooses whether the embedded library is
// compiled with the input (slow, but the real setting) or left out. Build and run with
// scripts/run_compile_fuzzer.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/compiler/fuzz/compile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    kelv::compiler::fuzz::compileInput(data, size);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "compile threw: %s\n", error.what());
    std::abort();
  }
  return 0;
}
