#pragma once
// Message frames: an 8-byte ID length, the ID, an 8-byte data length and the
// named-value data; little-endian, signed. An ID length of -1 from a client
// ends its connection.
#include <cstdint>

#include "wire/byte_stream.h"
#include "wire/message.h"

namespace luahelm::wire {

constexpr std::int64_t kMaxIdBytes = 64 * 1024;
constexpr std::int64_t kMaxDataBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxPieceBytes = 65536;
constexpr std::int64_t kEndOfConnection = -1;

enum class ReadResult {
  Message,          // a request was read
  EndOfConnection,  // the client sent -1
  Malformed,        // a length or named value broke the rules
  Closed,           // the stream ended or failed
};

// Sizes are checked before anything is allocated.
ReadResult readRequest(IByteSource& source, Message& out);

bool writeMessage(IByteSink& sink, const Message& message);

}  // namespace luahelm::wire
