#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::common {

// ASCII only: bytes of 128 and above pass unchanged.
std::string toLower(const std::string& text);
int asciiToLower(signed char c);
bool isAsciiAlphanumeric(signed char c);
std::string join(const std::vector<std::string>& parts, const std::string& separator);
std::string repeatString(const std::string& text, std::uint32_t count);
// Non-empty pieces only: leading, trailing and doubled separators give no empty piece.
std::vector<std::string> split(const std::string& text, char separator);
std::string stripPrefix(const std::string& text, const std::string& prefix);
std::string toHexString(std::uint64_t value, std::uint32_t width);

bool isPrimitiveTypeName(const std::string& name);
bool isBuiltInTypeName(const std::string& name);
// The compiler's own names ("<this>", "<import>", ...) and the empty name.
bool isSyntheticName(const std::string& name);

}  // namespace kelv::common
