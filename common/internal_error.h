#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace kelv::common {

// Texts of the internal errors, codes 1 to 9: states that must not occur.
const std::map<std::uint32_t, std::string>& internalErrorMessages();

// Throws std::runtime_error "Internal Error <code>: <text>"; std::out_of_range for an unknown code.
[[noreturn]] void throwInternalError(std::uint32_t code);

}  // namespace kelv::common
