// libFuzzer entry for the wire protocol and the request handler.
// Build and run with scripts/run_protocol_fuzzer.sh.
#include <cstddef>
#include <cstdint>

#include "protocol_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  luahelm::fuzz::runProtocolInput(data, size);
  return 0;
}
