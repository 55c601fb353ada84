// libFuzzer entry for the archive reader: build with -fsanitize=fuzzer (clang).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_reader_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The two readers must agree on every input.
  if (!kelv::parser::testing::readDamagedArchive(std::string(reinterpret_cast<const char*>(data), size))) {
    __builtin_trap();
  }
  return 0;
}
