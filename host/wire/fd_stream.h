#pragma once
// Byte source and sink over a connected socket.
#include "wire/byte_stream.h"

namespace luahelm::wire {

class FdStream final : public IByteSource, public IByteSink {
 public:
  explicit FdStream(int fd) : fd_(fd) {}
  bool readExact(char* buf, std::size_t size) override;
  bool writeAll(const char* buf, std::size_t size) override;
  // Bytes received and sent so far.
  std::size_t bytesMoved() const { return moved_; }

 private:
  int fd_;
  std::size_t moved_ = 0;
};

}  // namespace luahelm::wire
