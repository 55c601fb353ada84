#pragma once
// Message frames: an 8-byte ID length, the ID, an 8-byte data length and the
// named-value data; little-endian, signed. An ID length of -1 from a client
// ends its connection.
#include <cstdint>
#include <string>

#include "wire/byte_stream.h"
#include "wire/frame_reader.h"
#include "wire/message.h"

namespace luahelm::wire {

// Sizes are checked before anything is allocated, and the data grows only
// by the pieces read.
ReadResult readRequest(IByteSource& source, Message& out);

// The bytes of a frame in the pieces it is written in: the ID length with the
// ID, the data length, then the data in pieces of at most kMaxPieceBytes.
struct EncodedFrame {
  std::string head;
  std::string dataLength;
  std::string data;
};
EncodedFrame encodeMessage(const Message& message);

bool writeMessage(IByteSink& sink, const Message& message);

}  // namespace luahelm::wire
