/*
 * Moves whole frames between a byte stream and Message. Reading asks FrameReader how many bytes it
 * wants, fetches exactly that many and feeds them back until a result comes out. Writing encodes
 * the whole message first, then sends the parts in wire order and stops at the first failed write.
 */
#include "wire/frame_codec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace luahelm::wire {
namespace {

// Low byte first, whatever the host's byte order: 258 becomes 02 01 and six zero bytes.
std::string int64Bytes(std::int64_t value) {
  std::string out(8, '\0');
  const auto v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

ReadResult readRequest(IByteSource& source, Message& out) {
  FrameReader reader;
  std::vector<char> piece(kMaxPieceBytes);
  for (;;) {
    // wanted() never exceeds kMaxPieceBytes, so the read fits piece and leaves the next frame's
    // bytes in the source.
    const std::size_t size = reader.wanted();
    if (!source.readExact(piece.data(), size)) return ReadResult::Closed;
    if (const auto result = reader.feed(piece.data(), size)) {
      // out is assigned here alone; with another result the caller's message keeps its old
      // content.
      if (*result == ReadResult::Message) out = reader.take();
      return *result;
    }
  }
}

EncodedFrame encodeMessage(const Message& message) {
  const std::string& id = message.idBytes();
  std::string data = message.dataBytes();
  std::string dataLength = int64Bytes(static_cast<std::int64_t>(data.size()));
  return {int64Bytes(static_cast<std::int64_t>(id.size())) + id, std::move(dataLength), std::move(data)};
}

bool writeMessage(IByteSink& sink, const Message& message) {
  const EncodedFrame frame = encodeMessage(message);
  if (!sink.writeAll(frame.head.data(), frame.head.size())) return false;
  if (!sink.writeAll(frame.dataLength.data(), frame.dataLength.size())) return false;
  // 70000 bytes of data go out as 65536 and then 4464; empty data writes nothing.
  for (std::size_t done = 0; done < frame.data.size();) {
    const std::size_t piece = std::min(kMaxPieceBytes, frame.data.size() - done);
    if (!sink.writeAll(frame.data.data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

}  // namespace luahelm::wire
