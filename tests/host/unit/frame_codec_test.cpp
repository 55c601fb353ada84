/*
 * Runs the frame reader and writer in memory against bytes built by the test client's separate
 * encoders, so a mistake made alike in both directions of the codec still shows. The source serves
 * prepared bytes to readRequest and records the largest read asked for; the sink keeps what
 * writeMessage sends, one entry per call. Between them they show the layout, the result for each
 * bad length and the limit on a single read or write. The last tests use Message directly to check
 * that a name stays unique, both when parsed and when set.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "test_client.h"
#include "wire/frame_codec.h"

namespace luahelm::wire {
namespace {

using hosttest::frame;
using hosttest::intValue;
using hosttest::le32;
using hosttest::le64;
using hosttest::namedValue;
using hosttest::stringValue;
using hosttest::utf16;

// Hands out at most `piece` bytes per read, as a socket may.
class BufferSource final : public IByteSource {
 public:
  explicit BufferSource(std::string bytes, std::size_t piece = 7) : bytes_(std::move(bytes)), piece_(piece) {}
  // Gives all of size or fails with nothing consumed. The size is recorded before the check, so a
  // request for more than is left still counts in largest_.
  bool readExact(char* buf, std::size_t size) override {
    ++reads_;
    largest_ = std::max(largest_, size);
    if (bytes_.size() - pos_ < size) return false;
    // With a piece of 7, a 16-byte read is filled by copies of 7, 7 and 2 bytes.
    for (std::size_t done = 0; done < size;) {
      const std::size_t n = std::min(piece_, size - done);
      std::copy_n(bytes_.data() + pos_, n, buf + done);
      pos_ += n;
      done += n;
    }
    return true;
  }
  std::size_t largest_ = 0;
  int reads_ = 0;

 private:
  std::string bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

class BufferSink final : public IByteSink {
 public:
  // Keeps the boundaries between calls, which a joined buffer would lose: the tests count the
  // writes and measure them.
  bool writeAll(const char* buf, std::size_t size) override {
    writes.emplace_back(buf, size);
    return true;
  }
  std::string all() const {
    std::string out;
    for (const auto& w : writes) out += w;
    return out;
  }
  std::vector<std::string> writes;
};

TEST(FrameCodec, ReadsARequestWithItsNamedValues) {
  BufferSource source(
      frame(utf16("id"), intValue("CmdID", 2) + stringValue("Command", "x\xC3\xA9") + namedValue("Other", "\x01\x02")));
  Message m;
  ASSERT_EQ(readRequest(source, m), ReadResult::Message);
  EXPECT_EQ(m.id(), "id");
  EXPECT_EQ(m.getInteger("CmdID"), 2);
  EXPECT_EQ(m.getString("Command"), "x\xC3\xA9");
  EXPECT_EQ(m.getInteger("Other"), 0);  // not 4 bytes: absent
  EXPECT_EQ(m.getInteger("cmdid"), 0);  // names compare exactly
  EXPECT_EQ(m.getString("SID"), "");
}

TEST(FrameCodec, WritesTheAnswerLayoutAndTheEmptyAnswer) {
  Message answer;
  answer.setId("ret");
  answer.setString("json", "{}");
  answer.setString("skipped", "");
  BufferSink sink;
  ASSERT_TRUE(writeMessage(sink, answer));
  const std::string data = namedValue("json", utf16("{}"));
  // The ID leaves together with its length, then the data length, then the data. Lengths count
  // bytes, so the three characters of the ID give 6. The field set to an empty text adds nothing
  // to the data.
  ASSERT_EQ(sink.writes.size(), 3u);
  EXPECT_EQ(sink.writes[0], le64(6) + utf16("ret"));
  EXPECT_EQ(sink.writes[1], le64(static_cast<std::int64_t>(data.size())));
  EXPECT_EQ(sink.writes[2], data);

  BufferSink empty;
  ASSERT_TRUE(writeMessage(empty, Message()));
  // Two 8-byte lengths, both zero, and nothing after them.
  EXPECT_EQ(empty.all(), std::string(16, '\0'));
}

TEST(FrameCodec, LargeDataMovesInPiecesOfAtMost64KiB) {
  Message big;
  big.setString("json", std::string(100000, 'a'));
  BufferSink sink;
  ASSERT_TRUE(writeMessage(sink, big));
  ASSERT_EQ(sink.writes.size(), 6u);  // ID, data length, then 200,016 bytes in four pieces
  // Starts at 2 to pass over the ID and the data length. The text alone takes 200,000 bytes in
  // UTF-16; three pieces of 65,536 hold 196,608, so a fourth carries the rest.
  for (std::size_t i = 2; i < sink.writes.size(); ++i) EXPECT_LE(sink.writes[i].size(), kMaxPieceBytes);

  BufferSource source(sink.all(), 4096);
  Message back;
  ASSERT_EQ(readRequest(source, back), ReadResult::Message);
  EXPECT_EQ(back.getString("json"), std::string(100000, 'a'));
  EXPECT_LE(source.largest_, kMaxPieceBytes);
}

TEST(FrameCodec, RejectsBadFramesBeforeAllocating) {
  // A length of -1 ends the connection only in the ID's place; as the data length it means empty.
  // Running out of bytes gives Closed, as with 10 announced and 3 sent, while a name or value
  // length that points past the framed data gives Malformed.
  const struct {
    const char* what;
    std::string bytes;
    ReadResult expected;
  } cases[] = {
      {"end of connection", le64(-1), ReadResult::EndOfConnection},
      {"nothing", "", ReadResult::Closed},
      {"cut ID", le64(10) + "abc", ReadResult::Closed},
      {"negative ID", le64(-2), ReadResult::Malformed},
      {"huge ID", le64(INT64_MAX), ReadResult::Malformed},
      {"ID just above the limit", le64(kMaxIdBytes + 1), ReadResult::Malformed},
      {"huge data", le64(0) + le64(kMaxDataBytes + 1), ReadResult::Malformed},
      {"negative data", le64(0) + le64(INT64_MIN), ReadResult::Malformed},
      {"data -1 is empty", le64(0) + le64(-1), ReadResult::Message},
      {"name past the data", frame("", le32(INT32_MAX)), ReadResult::Malformed},
      {"value past the data", frame("", le32(0) + le64(INT64_MAX)), ReadResult::Malformed},
      {"negative name", frame("", le32(-1)), ReadResult::Malformed},
      {"repeated name", frame("", intValue("A", 1) + intValue("A", 2)), ReadResult::Malformed},
  };
  for (const auto& c : cases) {
    BufferSource source(c.bytes);
    Message m;
    EXPECT_EQ(readRequest(source, m), c.expected) << c.what;
    // Since refused reads are recorded too, this fails if a length such as INT64_MAX is ever
    // passed on as a read size before it is checked.
    EXPECT_LE(source.largest_, static_cast<std::size_t>(kMaxPieceBytes)) << c.what;
  }
}

TEST(Message, ManyNamesAreReadAndAnyRepeatIsFound) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data += intValue("n" + std::to_string(i), i);
  const Message m = Message::fromWire("", data);
  EXPECT_EQ(m.fieldCount(), 5000u);
  EXPECT_EQ(m.getInteger("n4999"), 4999);
  // Names are bytes: names that differ only past a zero unit or in length are distinct.
  EXPECT_EQ(
      Message::fromWire("", intValue("a", 1) + intValue(std::string("a\0", 2), 2) + intValue("aa", 3)).fieldCount(),
      3u);
  // Repeats the first, a middle and the last name, so a check that compares only neighbours or one
  // end would be caught.
  for (const char* repeat : {"n0", "n2500", "n4999"})
    EXPECT_THROW(Message::fromWire("", data + intValue(repeat, 0)), WireError) << repeat;
}

TEST(Message, ANameIsWrittenOnce) {
  Message m;
  m.setInteger("CmdID", 1);
  try {
    // The kind differs from the stored integer, yet the name alone decides. The refused call must
    // also leave the first field in place, hence the count of 1 below.
    m.setString("CmdID", "x");
    FAIL() << "a repeated name was accepted";
  } catch (const WireError& e) {
    EXPECT_STREQ(e.what(), "Value with name \"CmdID\" already exists");
  }
  EXPECT_EQ(m.fieldCount(), 1u);
}

}  // namespace
}  // namespace luahelm::wire
