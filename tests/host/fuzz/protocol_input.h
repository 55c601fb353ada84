#pragma once
// One fuzz input for the host's wire protocol and request handler. The first
// byte chooses what the rest is: 0 a stream of request frames, 1-3 the
// "Command" text of a request with that CmdID (so that JSON texts are reached
// without UTF-16 framing). Any input must end normally; a broken invariant
// traps.
#include <cstddef>
#include <cstdint>

namespace luahelm::fuzz {

void runProtocolInput(const std::uint8_t* data, std::size_t size);

}  // namespace luahelm::fuzz
