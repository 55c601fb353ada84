// Requests that once killed the host or made it pay far more than they
// cost to send. Each must be answered or refused, and the host must go on.
#include <chrono>

#include "host_fixture.h"

namespace hosttest {
namespace {

using HostileRequestsTest = HostFixture;

const std::string kUpper = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ok"})";
const std::string kUpperAnswer = object({R"("resc": 1)", R"("res0value": "OK")", R"("res0type": 4)"});

TEST_F(HostileRequestsTest, EnumCalledWithoutAnArgumentListsNothing) {
  EXPECT_EQ(json(2, R"({"lib":"_G","field":"_enum32"})"),
            object({R"("resc": 1)", R"("res0value": "{}")", R"("res0type": 4)"}));
  EXPECT_EQ(json(2, R"({"lib":"_G","field":"_enum32","argc":1,"arg1value":3})"),
            object({R"("resc": 1)", R"("res0value": "{}")", R"("res0type": 4)"}));
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

TEST_F(HostileRequestsTest, DeepNestingBehindACommentIsRefused) {
  const std::string deep(200000, '[');
  for (const std::string& prefix :
       {std::string("/*\"*/"), std::string("//\"\n"), "/*" + std::string(200000, ']') + "*/"}) {
    for (int cmd : {2, 3}) {
      auto c = connect();
      ASSERT_TRUE(c->send(request(cmd, prefix + deep)));
      EXPECT_TRUE(c->closedByHost()) << cmd << " " << prefix.substr(0, 6);
    }
  }
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

TEST_F(HostileRequestsTest, ALongFractionReadsAsItsValue) {
  const std::string tiny = "0." + std::string(350, '0') + "1";
  EXPECT_EQ(json(2, R"({"lib":"math","field":"abs","argc":1,"arg1value":)" + tiny + "}"),
            object({R"("resc": 1)", R"("res0value": 0.0)", R"("res0type": 3)"}));
  EXPECT_EQ(json(2, R"({"lib":"math","field":"abs","argc":1,"arg1value":-2.)" + std::string(350, '0') + "5}"),
            object({R"("resc": 1)", R"("res0value": 2.0)", R"("res0type": 3)"}));
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

// Printed back one space per level, 100,000 zeros 500 deep would make an
// answer of 101 MB from a request of 402 KB; 30 deep and wide enough, one
// past the frame bound.
TEST_F(HostileRequestsTest, AnEchoThatWouldCostTooMuchIsRefused) {
  const auto nested = [](int depth, int zeros) {
    std::string list = "0";
    for (int i = 1; i < zeros; ++i) list += ",0";
    return std::string(static_cast<std::size_t>(depth), '[') + list + std::string(static_cast<std::size_t>(depth), ']');
  };
  for (const std::string& value : {nested(500, 100000), nested(30, 300000), nested(33, 1)}) {
    auto c = connect();
    ASSERT_TRUE(c->send(request(3, R"({"lib":"string","field":"x","v":)" + value + "}")));
    EXPECT_TRUE(c->closedByHost()) << value.size();
  }
  // Within both bounds the request still comes back.
  const std::string echo = json(3, R"({"v":)" + nested(31, 3) + "}");
  EXPECT_EQ(echo.rfind("{\r\n \"v\": [\r\n  [", 0), 0u) << echo.substr(0, 80);
  EXPECT_NE(echo.find("\r\n" + std::string(32, ' ') + "0,\r\n"), std::string::npos);
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

// Lua's pattern matcher recurses in C once per pattern item.
TEST_F(HostileRequestsTest, DeepRecursionInsideLuaFitsTheStack) {
  std::string pattern;
  for (int i = 0; i < 1000000; ++i) pattern += "a?";
  const std::string subject(1000000, 'a');
  auto c = connect();
  ASSERT_TRUE(c->send(request(2, R"({"lib":"string","field":"find","argc":2,"arg1value":")" + subject +
                                     R"(","arg2value":")" + pattern + "\"}")));
  // A million levels under the sanitizers on a loaded machine can outlast the usual wait; the test is
  // about the stack, not the speed.
  auto reply = c->readAnswer(std::chrono::seconds(180));
  ASSERT_TRUE(reply) << host_->stderrText();
  EXPECT_EQ(reply->text("json"), object({R"("resc": 2)", R"("res0value": 1.0)", R"("res0type": 3)",
                                         R"("res1value": 1000000.0)", R"("res1type": 3)"}));
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
}

}  // namespace
}  // namespace hosttest
