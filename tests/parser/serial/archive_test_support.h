/*
 * Helpers for the archive tests: write() turns programs into a string of bytes and read() turns
 * such a string back into programs, each with a new serializer created with the same setting.
 * Bytes builds archive data by hand, its calls chained in the order the fields are to appear.
 */
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "parser/ast/nodes.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser::testing {

using Programs = std::vector<std::unique_ptr<Program>>;

inline std::string write(const Programs& programs) {
  std::ostringstream out(std::ios::binary);
  createAstSerializer(false)->serialize(programs, out);
  return out.str();
}

inline Programs read(const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  return createAstSerializer(false)->deserialize(in);
}

// Archive bytes spelled out: integers in little-endian order of the given width.
class Bytes {
 public:
  Bytes& u8(std::uint8_t v) { return put(v, 1); }
  Bytes& u32(std::uint32_t v) { return put(v, 4); }
  Bytes& u64(std::uint64_t v) { return put(v, 8); }
  // The length comes first, as 64 bits and counted in bytes; no terminator follows.
  Bytes& text(const std::string& s) {
    u64(s.size());
    data_ += s;
    return *this;
  }
  // Presence and kind of a node pointer.
  Bytes& node(std::uint64_t kind) { return u8(1).u64(kind); }
  Bytes& none() { return u8(0); }
  const std::string& str() const { return data_; }

 private:
  // Appends the lowest byte first: u32(0x0102) adds 02 01 00 00.
  Bytes& put(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) data_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  std::string data_;
};

}  // namespace kelv::parser::testing
