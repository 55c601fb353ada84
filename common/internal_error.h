#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "common/diagnostics.h"

namespace kelv::common {

// Texts of the internal errors (the Internal rows of common/diagnostics.def): states that must not occur.
const std::map<std::uint32_t, std::string>& internalErrorMessages();

// Throws std::runtime_error "Internal Error <code>: <text>".
[[noreturn]] void throwInternalError(const diag::InternalError& error);

}  // namespace kelv::common
