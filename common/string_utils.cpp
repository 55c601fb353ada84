/*
 * Builds and tests short texts without changing the arguments; letter tests and case changes cover
 * ASCII alone, whatever the locale.
 */
#include "common/string_utils.h"

#include <set>

namespace kelv::common {

std::string toLower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    // Upper and lower case lie 32 apart in ASCII: 'A' is 65 and 'a' is 97. Bytes of multi-byte
    // UTF-8 characters fall outside the range and pass through.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return result;
}

int asciiToLower(signed char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool isAsciiAlphanumeric(signed char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) result += separator;
    result += parts[i];
  }
  return result;
}

std::string repeatString(const std::string& text, std::uint32_t count) {
  std::string result;
  result.reserve(text.size() * count);
  for (std::uint32_t i = 0; i < count; ++i) result += text;
  return result;
}

// Empty pieces are dropped: "a,,b," split at ',' gives a and b, and an empty text gives no pieces.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string current;
  for (char c : text) {
    if (c == separator) {
      if (!current.empty()) pieces.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::string stripPrefix(const std::string& text, const std::string& prefix) {
  if (text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size()) {
    return text.substr(prefix.size());
  }
  return text;
}

// Digits come out lowest first and go in at the front. The width is a minimum: 0x1F at width 4
// gives 001F, at width 1 it gives 1F.
std::string toHexString(std::uint64_t value, std::uint32_t width) {
  static const char digits[] = "0123456789ABCDEF";
  std::string result;
  // The body runs once even for zero, which gives the single digit 0.
  do {
    result.insert(result.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (result.size() < width) result.insert(0, width - result.size(), '0');
  return result;
}

bool isPrimitiveTypeName(const std::string& name) {
  static const std::set<std::string> names = {
      "void", "null",         "string", "bool",          "byte",  "signed byte", "short", "unsigned short",
      "int",  "unsigned int", "long",   "unsigned long", "float", "double",      "char"};
  return names.count(name) != 0;
}

bool isBuiltInTypeName(const std::string& name) {
  return name == "external" || name == "auto" || isPrimitiveTypeName(name);
}

bool isSyntheticName(const std::string& name) { return name.empty() || name[0] == '<'; }

}  // namespace kelv::common
