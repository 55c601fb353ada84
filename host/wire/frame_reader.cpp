/*
 * Assembles a frame step by step as a state machine over part_. feed() consumes its input in runs
 * that stop at the border of a part, and finishLength() and finishFrame() then pick the next part
 * or the final result. After a result the reader rests in Done and ignores further bytes until
 * take() resets it.
 */
#include "wire/frame_reader.h"

#include <algorithm>

namespace luahelm::wire {

std::size_t FrameReader::wanted() const {
  switch (part_) {
    case Part::IdLength:
    case Part::DataLength:
      // A length may arrive in several cuts: with 3 of its 8 bytes stored, 5 are still wanted.
      return sizeof length_ - lengthBytes_;
    case Part::Id:
    case Part::Data:
      return std::min(kMaxPieceBytes, expected_);
    case Part::Done:
      break;
  }
  return 0;
}

std::optional<ReadResult> FrameReader::feed(const char* bytes, std::size_t size) {
  while (size > 0 && part_ != Part::Done) {
    // The ID and the data are bounded by expected_ and not by wanted(), so one call may append
    // more than kMaxPieceBytes. n is at least 1 here, which keeps the loop moving.
    const std::size_t n = std::min(size, part_ == Part::Id || part_ == Part::Data ? expected_ : wanted());
    switch (part_) {
      case Part::IdLength:
      case Part::DataLength:
        std::copy_n(bytes, n, length_ + lengthBytes_);
        lengthBytes_ += n;
        if (lengthBytes_ == sizeof length_) {
          if (const auto result = finishLength()) return result;
        }
        break;
      case Part::Id:
      case Part::Data: {
        // Appended as it comes: the string grows with what was received.
        std::string& into = part_ == Part::Id ? id_ : data_;
        into.append(bytes, n);
        expected_ -= n;
        if (expected_ == 0) {
          if (part_ == Part::Data) return finishFrame();
          part_ = Part::DataLength;
        }
        break;
      }
      case Part::Done:
        break;
    }
    bytes += n;
    size -= n;
  }
  return std::nullopt;
}

std::optional<ReadResult> FrameReader::finishLength() {
  std::uint64_t v = 0;
  // Starts at the highest byte, since the wire is little-endian: 00 01 and six zeros give 256.
  for (int i = 7; i >= 0; --i) v = (v << 8) | length_[i];
  const auto length = static_cast<std::int64_t>(v);
  // The same buffer gathers the data length next, so its count must start again.
  lengthBytes_ = 0;
  if (part_ == Part::IdLength) {
    if (length == kEndOfConnection) {
      part_ = Part::Done;
      return ReadResult::EndOfConnection;
    }
    if (length < 0 || length > kMaxIdBytes) {
      part_ = Part::Done;
      return ReadResult::Malformed;
    }
    expected_ = static_cast<std::size_t>(length);
    // An empty ID skips its part: in Part::Id with expected_ at 0, feed() would take 0 bytes per
    // turn and never advance.
    part_ = expected_ > 0 ? Part::Id : Part::DataLength;
    return std::nullopt;
  }
  // -1 is the sender's "nothing"; any other negative length is a fault.
  if (length < -1 || length > kMaxDataBytes) {
    part_ = Part::Done;
    return ReadResult::Malformed;
  }
  // 0 and -1 both complete the frame with empty data.
  if (length <= 0) return finishFrame();
  expected_ = static_cast<std::size_t>(length);
  part_ = Part::Data;
  return std::nullopt;
}

std::optional<ReadResult> FrameReader::finishFrame() {
  // Set before parsing, so a frame refused by fromWire() also leaves the reader in Done.
  part_ = Part::Done;
  try {
    message_ = Message::fromWire(std::move(id_), data_);
  } catch (const WireError&) {
    return ReadResult::Malformed;
  }
  return ReadResult::Message;
}

Message FrameReader::take() {
  part_ = Part::IdLength;
  lengthBytes_ = 0;
  expected_ = 0;
  // finishFrame() moved id_ away, so it gets a known empty value before the next frame appends to
  // it.
  id_ = std::string();
  data_ = std::string();
  return std::move(message_);
}

}  // namespace luahelm::wire
