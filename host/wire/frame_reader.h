#pragma once
// Reads one request frame from bytes as they arrive, in any cut. The data grows
// only by the pieces received, never to the length a header announces, so a
// client that announces a large frame and sends nothing costs nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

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

class FrameReader {
 public:
  // How many bytes the frame needs next, at most kMaxPieceBytes: reading no
  // more than this never takes bytes of the frame after it. 0 once the frame
  // is complete or refused.
  std::size_t wanted() const;
  // Takes the next bytes of the frame (bytes past its end are ignored):
  // nothing while the frame needs more, then Message (take() it),
  // EndOfConnection or Malformed.
  std::optional<ReadResult> feed(const char* bytes, std::size_t size);
  // The message of a complete frame; the reader starts on the next frame.
  Message take();

 private:
  enum class Part { IdLength, Id, DataLength, Data, Done };
  std::optional<ReadResult> finishLength();
  std::optional<ReadResult> finishFrame();

  Part part_ = Part::IdLength;
  unsigned char length_[8] = {};
  std::size_t lengthBytes_ = 0;
  std::size_t expected_ = 0;  // bytes of the ID or the data still to come
  std::string id_;
  std::string data_;
  Message message_;
};

}  // namespace luahelm::wire
