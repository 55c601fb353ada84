// Frames and connections, byte by byte, against the real binary.
#include <atomic>
#include <thread>

#include "host_fixture.h"

namespace hosttest {
namespace {

using WireTest = HostFixture;

const std::string kUpper = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})";
const std::string kUpperAnswer = object({R"("resc": 1)", R"("res0value": "AB")", R"("res0type": 4)"});

TEST_F(WireTest, AnUnservedRequestGetsTheSixteenByteEmptyAnswer) {
  auto c = connect();
  // The first frame has no CmdID at all, the second has a command number that is not served, and
  // the third has no "Command" entry, because stringValue leaves out empty text. The sixteen zero
  // bytes are two 64-bit lengths of 0, for the ID and for the data. One connection carries all
  // three, so such an answer does not end it.
  for (const std::string& req : {frame("", ""), request(99, "x"), request(5, "")}) {
    ASSERT_TRUE(c->send(req));
    auto bytes = c->readExact(16, std::chrono::seconds(10));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, std::string(16, '\0'));
  }
}

TEST_F(WireTest, AnAnswerHasTheRetIdAndOneJsonString) {
  auto c = connect();
  ASSERT_TRUE(c->send(request(2, kUpper)));
  const std::string json = utf16(kUpperAnswer);
  // Lengths count bytes, not characters: "json" is 8 bytes in UTF-16 and "ret" is 6. The 8 + 6 + 8
  // below are the ID length, the ID and the data length.
  const std::string data = le32(8) + utf16("json") + le64(static_cast<std::int64_t>(json.size())) + json;
  auto bytes = c->readExact(8 + 6 + 8 + data.size(), std::chrono::seconds(10));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, le64(6) + utf16("ret") + le64(static_cast<std::int64_t>(data.size())) + data);
}

TEST_F(WireTest, MinusOneEndsTheConnectionAndLaterClientsAreServed) {
  auto c = connect();
  // Eight 0xFF bytes are -1 read as the ID length.
  ASSERT_TRUE(c->send(std::string(8, '\xFF')));
  EXPECT_TRUE(c->closedByHost());
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

TEST_F(WireTest, ThreeRequestsOnOneConnection) {
  auto c = connect();
  for (const char* arg : {"a", "b", "c"}) {
    auto json = c->json(2, std::string(R"({"lib":"string","field":"upper","argc":1,"arg1value":")") + arg + "\"}");
    ASSERT_TRUE(json);
    // Subtracting 32 turns an ASCII lower-case letter into its capital: 'a' is 97, 'A' is 65.
    EXPECT_NE(json->find(std::string("\"res0value\": \"") + static_cast<char>(arg[0] - 32) + "\""), std::string::npos);
  }
}

TEST_F(WireTest, ALargeRequestIsReadWhole) {
  const std::string payload(100000, 'x');  // 200,000 bytes as UTF-16
  auto c = connect();
  auto json = c->json(2, R"({"lib":"string","field":"len","argc":1,"arg1value":")" + payload + "\"}");
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, object({R"("resc": 1)", R"("res0value": 100000.0)", R"("res0type": 3)"}));
}

TEST_F(WireTest, TwoClientsAreServedAtTheSameTime) {
  auto first = connect();
  auto second = connect();
  // The second is answered while the first is still connected and idle.
  EXPECT_EQ(second->json(2, kUpper), kUpperAnswer);
  // The connection that sat idle must still be usable afterwards.
  EXPECT_EQ(first->json(2, kUpper), kUpperAnswer);
}

TEST_F(WireTest, ManyClientsInParallel) {
  std::vector<std::thread> threads;
  // The threads only count, and the check is made after the join. 8 threads times 50 requests make
  // 400; a thread that cannot connect leaves the total 50 short.
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      Client c;
      if (!c.connect(socket())) return;
      for (int i = 0; i < 50; ++i)
        if (c.json(2, kUpper) == kUpperAnswer) ++good;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 400);
}

TEST_F(WireTest, MalformedFramesCloseTheConnection) {
  const std::string cmd = intValue("CmdID", 2);
  // The first four cases send lengths and no body, so the host has to refuse on the length alone;
  // waiting for the rest would leave the connection open and fail the test. Every case gets its
  // own client because the host closes the connection.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"negative ID length", le64(-2)},
      {"ID above 64 KiB", le64(64 * 1024 + 2)},
      {"data above 16 MiB", le64(0) + le64(16 * 1024 * 1024 + 1)},
      {"negative data length", le64(0) + le64(-2)},
      {"name runs past the data", frame("", le32(100) + "ab")},
      {"value runs past the data", frame("", le32(2) + "ab" + le64(100) + "xy")},
      {"negative name length", frame("", le32(-4) + "ab" + le64(0))},
      {"negative value length", frame("", le32(2) + "ab" + le64(-1))},
      {"cut inside a length", frame("", cmd + "\x01\x00")},
      {"repeated name", frame("", cmd + cmd)},
  };
  for (const auto& c : cases) {
    auto client = connect();
    ASSERT_TRUE(client->send(c.bytes)) << c.what;
    EXPECT_TRUE(client->closedByHost()) << c.what;
  }
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

// The explicit length 2 in the string below keeps its zero byte, which a plain C string would
// lose.
TEST_F(WireTest, AnIntegerOfOtherThanFourBytesReadsAsAbsent) {
  auto c = connect();
  // CmdID 2 in two bytes: read as 0, so nothing is served.
  ASSERT_TRUE(c->send(frame("", namedValue("CmdID", std::string("\x02\x00", 2)) + stringValue("Command", kUpper))));
  auto bytes = c->readExact(16, std::chrono::seconds(10));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string(16, '\0'));
}

TEST_F(WireTest, DataLengthMinusOneIsAnEmptyMessage) {
  auto c = connect();
  // As a data length, -1 stands for no data, while -2 is refused in the table above.
  ASSERT_TRUE(c->send(le64(0) + le64(-1)));
  auto bytes = c->readExact(16, std::chrono::seconds(10));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string(16, '\0'));
}

}  // namespace
}  // namespace hosttest
