#include "wire/frame_codec.h"

#include <algorithm>
#include <string>

namespace luahelm::wire {
namespace {

bool readInt64(IByteSource& source, std::int64_t& out) {
  unsigned char b[8];
  if (!source.readExact(reinterpret_cast<char*>(b), sizeof b)) return false;
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  out = static_cast<std::int64_t>(v);
  return true;
}

std::string int64Bytes(std::int64_t value) {
  std::string out(8, '\0');
  const auto v = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

bool readPieces(IByteSource& source, std::size_t size, std::string& out) {
  out.resize(size);
  for (std::size_t done = 0; done < size;) {
    const std::size_t piece = std::min(kMaxPieceBytes, size - done);
    if (!source.readExact(out.data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

}  // namespace

ReadResult readRequest(IByteSource& source, Message& out) {
  std::int64_t idLength = 0;
  if (!readInt64(source, idLength)) return ReadResult::Closed;
  if (idLength == kEndOfConnection) return ReadResult::EndOfConnection;
  if (idLength < 0 || idLength > kMaxIdBytes) return ReadResult::Malformed;
  std::string id;
  if (!readPieces(source, static_cast<std::size_t>(idLength), id)) return ReadResult::Closed;

  std::int64_t dataLength = 0;
  if (!readInt64(source, dataLength)) return ReadResult::Closed;
  // -1 is the sender's "nothing"; any other negative length is a fault.
  if (dataLength < -1 || dataLength > kMaxDataBytes) return ReadResult::Malformed;
  std::string data;
  if (dataLength > 0 && !readPieces(source, static_cast<std::size_t>(dataLength), data)) return ReadResult::Closed;

  try {
    out = Message::fromWire(std::move(id), data);
  } catch (const WireError&) {
    return ReadResult::Malformed;
  }
  return ReadResult::Message;
}

bool writeMessage(IByteSink& sink, const Message& message) {
  const std::string& id = message.idBytes();
  const std::string data = message.dataBytes();
  const std::string head = int64Bytes(static_cast<std::int64_t>(id.size())) + id;
  if (!sink.writeAll(head.data(), head.size())) return false;
  const std::string dataHead = int64Bytes(static_cast<std::int64_t>(data.size()));
  if (!sink.writeAll(dataHead.data(), dataHead.size())) return false;
  for (std::size_t done = 0; done < data.size();) {
    const std::size_t piece = std::min(kMaxPieceBytes, data.size() - done);
    if (!sink.writeAll(data.data() + done, piece)) return false;
    done += piece;
  }
  return true;
}

}  // namespace luahelm::wire
