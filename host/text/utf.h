#pragma once
// Text travels as UTF-16LE on the wire and as UTF-8 everywhere inside the host.
#include <cstddef>
#include <string>
#include <string_view>

namespace luahelm::text {

constexpr char32_t kReplacementChar = 0xFFFD;

// A trailing odd byte is ignored; an unpaired surrogate becomes U+FFFD.
std::string utf16leToUtf8(std::string_view bytes);

// Every byte that does not start a valid UTF-8 sequence becomes U+FFFD.
std::string utf8ToUtf16le(std::string_view utf8);

// Decodes the code point at pos and advances pos past it; an invalid byte
// yields U+FFFD and advances by one.
char32_t decodeUtf8(std::string_view s, std::size_t& pos);

void appendUtf8(char32_t cp, std::string& out);

}  // namespace luahelm::text
