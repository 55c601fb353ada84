#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace kelv::common {

// Code to message template; "@name" placeholders are filled by the reporter.
extern const std::unordered_map<std::uint32_t, std::string> errorMessages;
extern const std::unordered_map<std::uint32_t, std::string> warningMessages;

}  // namespace kelv::common
