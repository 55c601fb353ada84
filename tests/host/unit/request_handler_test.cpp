#include <gtest/gtest.h>

#include "handler/data_commands.h"
#include "handler/enum32.h"
#include "handler/request_handler.h"
#include "lua/lua_binding.h"

namespace luahelm::handler {
namespace {

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { registerEnum32(lua->state()); }

  wire::Message send(std::int32_t cmdId, const std::string& command, const std::string& sid = "") {
    wire::Message request;
    request.setInteger("CmdID", cmdId);
    request.setString("Command", command);
    request.setString("SID", sid);
    wire::Message response;
    handler->handleRequest(request, response);
    return response;
  }

  std::unique_ptr<lua::ILuaBinding> lua = lua::makeLuaBinding();
  std::vector<int> halts;
  std::unique_ptr<IRequestHandler> handler = makeRequestHandler(*lua, [this](int code) { halts.push_back(code); });
};

TEST_F(HandlerTest, EveryWayOutOfARequestRestoresTheStack) {
  lua->runChunk("t = { many = function() return 1, 2, 3, 4, 5 end, fail = function() error('x') end }");
  const int top = lua_gettop(lua->state());
  const struct {
    int cmd;
    const char* command;
    bool fails;
  } requests[] = {
      {1, "string", false},
      {2, R"({"lib":"t","field":"many"})", false},
      {2, R"({"lib":"t","field":"fail"})", true},
      {2, "{", true},
      {3, R"({"lib":"t","field":"x","method":"get"})", false},
      {3, R"({"lib":"none","field":"x","method":"get"})", true},
      {3, R"({"lib":"t","field":"x","method":"set","settype":3,"setvalue":1})", false},
  };
  for (int round = 0; round < 2000; ++round) {
    for (const auto& r : requests) {
      if (r.fails) EXPECT_ANY_THROW(send(r.cmd, r.command)) << r.command;
      else EXPECT_NO_THROW(send(r.cmd, r.command)) << r.command;
    }
  }
  EXPECT_EQ(lua_gettop(lua->state()), top);
}

TEST_F(HandlerTest, SessionRuleAndHalt) {
  EXPECT_EQ(send(1, "math").id(), "ret");
  EXPECT_EQ(send(5, "").fieldCount(), 0u);  // an empty id sets nothing
  EXPECT_EQ(send(1, "math").id(), "ret");
  EXPECT_EQ(send(5, "s1").id(), "");
  EXPECT_EQ(send(1, "math").id(), "");
  EXPECT_EQ(send(1, "math", "s1").id(), "ret");
  send(5, "s2", "s1");
  EXPECT_EQ(send(1, "math", "s1").id(), "ret");

  send(4, "", "wrong");
  EXPECT_TRUE(halts.empty());
  EXPECT_EQ(send(4, "", "s1").fieldCount(), 0u);
  EXPECT_EQ(halts, std::vector<int>{1});
}

TEST(KeepIdentChars, KeepsOnlyAsciiIdentifierCharacters) {
  EXPECT_EQ(keepIdentChars("str%ing"), "string");
  EXPECT_EQ(keepIdentChars("a_b9 Z\xC3\xA9(\")"), "a_b9Z");
  EXPECT_EQ(keepIdentChars(""), "");
}

}  // namespace
}  // namespace luahelm::handler
