#pragma once
// Byte source and sink over a connected socket.
#include "wire/byte_stream.h"

namespace luahelm::wire {

class FdStream final : public IByteSource, public IByteSink {
 public:
  explicit FdStream(int fd) : fd_(fd) {}
  bool readExact(char* buf, std::size_t size) override;
  bool writeAll(const char* buf, std::size_t size) override;

 private:
  int fd_;
};

}  // namespace luahelm::wire
