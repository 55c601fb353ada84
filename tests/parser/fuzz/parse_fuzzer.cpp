// libFuzzer entry: any bytes must parse or fail with ParseError, in strict and tolerant mode,
// on the compile stack as the driver parses. Build and run with scripts/run_parse_fuzzer.sh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/large_stack.h"
#include "parser/parse.h"
#include "parser/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  try {
    kelv::parser::Scanner scanner(source);
    while (scanner.next()->type != kelv::parser::TokenType::EndOfInput) {
    }
  } catch (const kelv::parser::ParseError&) {
  }
  kelv::common::runOnLargeStack([&] {
    for (std::uint32_t options : {0u, 8u, 9u}) {
      try {
        kelv::parser::parse(source, "fuzz.kelv", options);
      } catch (const kelv::parser::ParseError&) {
      }
    }
  });
  return 0;
}
