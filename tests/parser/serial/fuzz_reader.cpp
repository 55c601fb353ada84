// libFuzzer entry for the archive reader: build with -fsanitize=fuzzer (clang).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_reader_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelv::parser::testing::readDamagedArchive(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
