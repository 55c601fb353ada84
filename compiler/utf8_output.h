#pragma once
#include <cstddef>
#include <string>

namespace kelv::compiler {

// Duktape keeps strings in CESU-8: a code point above U+FFFF is two encoded surrogates of three
// bytes each. Text leaving the engine is written as UTF-8, as Node.js writes it: a surrogate
// pair becomes one four-byte sequence, and a surrogate without its partner (or any byte that is
// not UTF-8) becomes U+FFFD.
std::string cesu8ToUtf8(const char* text, std::size_t length);

}  // namespace kelv::compiler
