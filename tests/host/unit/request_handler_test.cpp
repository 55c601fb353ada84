#include <gtest/gtest.h>

#include "handler/data_commands.h"
#include "handler/enum32.h"
#include "handler/request_handler.h"
#include "lua/lua_binding.h"
#include "test_client.h"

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
      if (r.fails)
        EXPECT_ANY_THROW(send(r.cmd, r.command)) << r.command;
      else
        EXPECT_NO_THROW(send(r.cmd, r.command)) << r.command;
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

// _enum32 is the one C function a request can reach with arguments of its
// own choosing: none, or of any type, must list nothing rather than read
// outside the stack.
TEST_F(HandlerTest, EnumWithoutATableArgumentListsNothing) {
  const std::string empty = "{\r\n \"resc\": 1,\r\n \"res0value\": \"{}\",\r\n \"res0type\": 4\r\n}";
  lua->runChunk("t = { x = 1 }");
  for (const char* call : {R"({"lib":"_G","field":"_enum32"})", R"({"lib":"_G","field":"_enum32","argc":1})",
                           R"({"lib":"_G","field":"_enum32","argc":1,"arg1value":5})",
                           R"({"lib":"_G","field":"_enum32","argc":1,"arg1value":"t"})",
                           R"({"lib":"_G","field":"_enum32","argc":2,"arg1value":true})",
                           R"({"lib":"_G","field":"_enum32","argc":3,"arg2value":[1],"arg3value":{}})"}) {
    // Leave tables in the slots above the top, where a read past the
    // arguments would find them.
    lua_State* L = lua->state();
    const int top = lua_gettop(L);
    ASSERT_TRUE(lua_checkstack(L, 16));
    for (int i = 0; i < 16; ++i) luaL_dostring(L, "return { stale = true }");
    lua_settop(L, top);
    wire::Message answer;
    ASSERT_NO_THROW(answer = send(2, call)) << call;
    wire::Message expected;
    expected.setId("ret");
    expected.setString("json", empty);
    EXPECT_EQ(answer.dataBytes(), expected.dataBytes()) << call;
  }
  // From Lua: no argument, nil, a string, a number, and a table after them.
  lua->runChunk("r1, r2, r3, r4, r5 = _enum32(), _enum32(nil), _enum32('t'), _enum32(1), _enum32(1, t)");
  for (const char* name : {"r1", "r2", "r3", "r4"}) EXPECT_EQ(lua->globalValue(name), Variant::string("{}")) << name;
  EXPECT_EQ(lua->globalValue("r5"), Variant::string("{\r\n \"x\": 3\r\n}"));
}

// Requests built from raw UTF-16 units, so that texts that are not valid
// UTF-16 arrive as sent.
TEST_F(HandlerTest, SessionIdsCompareAsTheUnitsReceived) {
  const auto rawRequest = [this](std::int32_t cmdId, const std::string& commandUnits, const std::string& sidUnits) {
    std::string data = hosttest::intValue("CmdID", cmdId);
    if (!commandUnits.empty()) data += hosttest::namedValue("Command", commandUnits);
    if (!sidUnits.empty()) data += hosttest::namedValue("SID", sidUnits);
    wire::Message response;
    handler->handleRequest(wire::Message::fromWire("", data), response);
    return response.idBytes().size() != 0;
  };
  const std::string math = hosttest::utf16("math");
  const std::string loneHigh("\x00\xD8", 2);
  ASSERT_FALSE(rawRequest(5, loneHigh, ""));
  EXPECT_TRUE(rawRequest(1, math, loneHigh));
  // A trailing odd byte is no unit: the id is the same.
  EXPECT_TRUE(rawRequest(1, math, loneHigh + "x"));
  for (const std::string& other : {std::string("\x01\xD8", 2), std::string("\x00\xDC", 2), std::string("\xFD\xFF", 2),
                                   loneHigh + loneHigh, std::string()})
    EXPECT_FALSE(rawRequest(1, math, other)) << hosttest::utf8(other);
  // Nor can a later command 5 replace it.
  ASSERT_FALSE(rawRequest(5, std::string("\xFD\xFF", 2), loneHigh));
  EXPECT_FALSE(rawRequest(1, math, std::string("\xFD\xFF", 2)));
}

TEST(KeepIdentChars, KeepsOnlyAsciiIdentifierCharacters) {
  EXPECT_EQ(keepIdentChars("str%ing"), "string");
  EXPECT_EQ(keepIdentChars("a_b9 Z\xC3\xA9(\")"), "a_b9Z");
  EXPECT_EQ(keepIdentChars(""), "");
}

}  // namespace
}  // namespace luahelm::handler
