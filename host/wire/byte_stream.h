#pragma once
// The byte transport under the frame codec: a socket in the host, a buffer in tests.
#include <cstddef>

namespace luahelm::wire {

class IByteSource {
 public:
  virtual ~IByteSource() = default;
  // Fills buf completely; false on end of stream or failure.
  virtual bool readExact(char* buf, std::size_t size) = 0;
};

class IByteSink {
 public:
  virtual ~IByteSink() = default;
  // Writes all bytes as one piece; false on failure.
  virtual bool writeAll(const char* buf, std::size_t size) = 0;
};

}  // namespace luahelm::wire
