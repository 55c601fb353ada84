/*
 * Exercises the bridge between Lua and Variant on a live Lua state: conversion in both directions,
 * chunks, calls into global tables, field access and the _enum32 listing. The fixture creates a
 * binding for each test and registers _enum32 on its state. Values pass over the Lua stack, so
 * tests save its top and restore it after calls that leave results. Errors raised in Lua must
 * either be discarded, as for chunks, or arrive as LuaError.
 */
#include <gtest/gtest.h>

#include "handler/enum32.h"
#include "lua/lua_binding.h"
#include "lua/lua_values.h"
#include "variant_print.h"

namespace luahelm::lua {
namespace {

// The binding must stay declared before L, because members are initialised in order and L is taken
// from it.
class LuaTest : public ::testing::Test {
 protected:
  void SetUp() override { handler::registerEnum32(L); }
  // Runs code that must compile and run; leaves its results on the stack.
  void eval(const std::string& code) {
    // A failed assertion here returns from eval only, not from the test that called it.
    ASSERT_EQ(luaL_loadstring(L, code.c_str()), 0) << code;
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
  }
  std::unique_ptr<ILuaBinding> binding = makeLuaBinding();
  lua_State* L = binding->state();
};

TEST_F(LuaTest, ToVariantByLuaType) {
  // Numbers become integers only when whole and within 32 bits: 3000000000 is whole but above
  // 2147483647, so it stays real. Functions, userdata and threads become null.
  const struct {
    const char* code;
    Variant expected;
  } cases[] = {
      {"return 3", Variant::integer(3)},
      {"return -2147483647", Variant::integer(-2147483647)},
      {"return 3.5", Variant::real(3.5)},
      {"return 3000000000", Variant::real(3000000000.0)},
      {"return nil", Variant()},
      {"return true", Variant::boolean(true)},
      {"return 'a\\0b'", Variant::string(std::string("a\0b", 3))},
      {"return print", Variant()},
      {"return io.stdout", Variant()},  // never an address
      {"return coroutine.create(function() end)", Variant()},
      {"return {}", Variant::array({})},
      {"return {{1}}", Variant::array({Variant::array({Variant::integer(1)})})},
  };
  for (const auto& c : cases) {
    const int top = lua_gettop(L);
    eval(c.code);
    EXPECT_EQ(toVariant(L, -1), c.expected) << c.code;
    lua_settop(L, top);
  }
  // An index above the top names no value at all, which is treated like nil.
  EXPECT_EQ(toVariant(L, lua_gettop(L) + 1), Variant());  // no value
}

TEST_F(LuaTest, ATableThatHoldsItselfConvertsToABoundedDepth) {
  eval("local t = {} t[1] = t return t");
  const int top = lua_gettop(L);
  Variant v = tableToVariant(L, -1);
  int depth = 0;
  while (v.kind() == Variant::Kind::Array) {
    ASSERT_EQ(v.arrayValue().size(), 1u);
    // Copied out first, since assigning to v replaces the array that holds the element.
    Variant inner = v.arrayValue()[0];
    v = inner;
    ++depth;
  }
  // Counts the outermost table too: conversion ends with a value that is not an array instead of
  // following the cycle forever.
  EXPECT_EQ(depth, kMaxTableDepth + 1);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaTest, ValueToVariantTruncatesNumbers) {
  // The results lie at -4 to -1 in this order. Truncation is towards zero, so -3.7 gives -3,
  // whereas toVariant keeps a fraction.
  eval("return 3.7, -3.7, 'x', 5e10");
  EXPECT_EQ(valueToVariant(L, -4), Variant::integer(3));
  EXPECT_EQ(valueToVariant(L, -3), Variant::integer(-3));
  EXPECT_EQ(valueToVariant(L, -2), Variant::string("x"));
  EXPECT_EQ(valueToVariant(L, -1), Variant::real(5e10));  // no 32-bit value: kept whole
}

TEST_F(LuaTest, PushVariantByKind) {
  pushVariant(L, Variant::integer(5));
  pushVariant(L, Variant());
  pushVariant(L, Variant::string(std::string("\0z", 2)));
  pushVariant(L, Variant::boolean(true));
  pushVariant(L, Variant::real(0.25));
  EXPECT_EQ(lua_tonumber(L, -5), 5);
  EXPECT_TRUE(lua_isnil(L, -4));
  std::size_t len = 0;
  // The length is asked for because the string begins with a zero byte and would look empty as a C
  // string.
  lua_tolstring(L, -3, &len);
  EXPECT_EQ(len, 2u);
  EXPECT_TRUE(lua_toboolean(L, -2));
  EXPECT_EQ(lua_tonumber(L, -1), 0.25);
  EXPECT_EQ(absIndex(L, -1), lua_gettop(L));
  // A pseudo-index is not relative to the top of the stack, so it must come back unchanged.
  EXPECT_EQ(absIndex(L, LUA_GLOBALSINDEX), LUA_GLOBALSINDEX);
}

TEST_F(LuaTest, ChunksDiscardTheirErrorsAndKeepTheStack) {
  const int top = lua_gettop(L);
  // Fails when compiled, the next one when run. Neither may throw or leave its message on the
  // stack.
  binding->runChunk("this is not lua");
  binding->runChunk("error('x')");
  binding->runChunk("g = 'set'");
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(binding->globalValue("g"), Variant::string("set"));
  EXPECT_EQ(binding->globalValue("nothere"), Variant());
}

TEST_F(LuaTest, CallsFunctionsOfGlobalTables) {
  binding->runChunk(
      "t = { none = function() end, two = function(a, b) return b, a end, "
      "fail = function() error('x') end, failt = function() error({}) end, v = 1 }");
  EXPECT_TRUE(binding->tableFunctionExists("t", "two"));
  EXPECT_TRUE(binding->tableFunctionExists("string", "upper"));  // a C function
  EXPECT_FALSE(binding->tableFunctionExists("t", "v"));
  EXPECT_FALSE(binding->tableFunctionExists("nothere", "x"));
  const int top = lua_gettop(L);
  EXPECT_EQ(binding->callTableFunction("t", "none", {}), 0);
  lua_settop(L, top);
  // The return value is the number of results left on the stack. The function swaps its arguments,
  // so "b" below 1 confirms the order of both arguments and results.
  ASSERT_EQ(binding->callTableFunction("t", "two", {Variant::integer(1), Variant::string("b")}), 2);
  EXPECT_STREQ(lua_tostring(L, -2), "b");
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  lua_settop(L, top);
  try {
    binding->callTableFunction("t", "fail", {});
    FAIL();
  } catch (const LuaError& e) {
    EXPECT_STREQ(e.what(), "[string \"\"]:1: x");
  }
  lua_settop(L, top);
  // The error value is a table with no message text, and must still arrive as a LuaError.
  EXPECT_THROW(binding->callTableFunction("t", "failt", {}), LuaError);
  lua_settop(L, top);
  // One argument over the limit is refused, although the function itself would ignore them all.
  EXPECT_THROW(binding->callTableFunction("t", "none", std::vector<Variant>(kMaxCallArguments + 1)), LuaError);
  lua_settop(L, top);
}

TEST_F(LuaTest, FieldAccessRunsProtected) {
  binding->runChunk(
      "guarded = setmetatable({}, { __index = function() error('no read') end, "
      "__newindex = function() error('no write') end })");
  const int top = lua_gettop(L);
  const int missing = binding->pushGlobal("nothere");
  // The global is nil, and indexing nil raises a Lua error. Outside a protected call that would
  // reach Lua's panic handler and end the process.
  EXPECT_THROW(binding->setTableField(missing, "x", Variant::integer(1)), LuaError);
  EXPECT_THROW(binding->pushTableField(missing, "x"), LuaError);
  const int guarded = binding->pushGlobal("guarded");
  EXPECT_THROW(binding->pushTableField(guarded, "x"), LuaError);
  EXPECT_THROW(binding->setTableField(guarded, "x", Variant::integer(1)), LuaError);
  const int g = binding->pushGlobal("_G");
  binding->setTableField(g, std::string("a\0b", 3), Variant::string("v"));
  EXPECT_EQ(binding->pushTableField(g, std::string("a\0b", 3)), LUA_TSTRING);
  EXPECT_EQ(binding->pushTableField(g, "a"), LUA_TNIL);  // the whole name, not cut at the zero
  lua_settop(L, top);
}

TEST_F(LuaTest, ListingIsSortedAndNamesEveryStringAndNumberKey) {
  // The listed numbers are Lua type codes: 1 boolean, 3 number, 4 string, 5 table. Keys that are
  // neither strings nor numbers are left out. The number 1 and the string '1' share one name, and
  // the code 1 shows that the entry holding false is the one listed.
  eval(
      "return _enum32({ [2] = 'b', [1] = 'a', [1.5] = true, zed = 1, alpha = {}, "
      "[print] = 1, [true] = 2, ['1'] = false })");
  EXPECT_STREQ(lua_tostring(L, -1),
               "{\r\n \"1\": 1,\r\n \"1.5\": 1,\r\n \"2\": 4,\r\n \"alpha\": 5,\r\n \"zed\": 3\r\n}");
  // No argument or one that is not a table gives an empty object; of two tables, the second is
  // listed.
  eval("return _enum32(), _enum32(5), _enum32({}, {x = 1})");
  EXPECT_STREQ(lua_tostring(L, -3), "{}");
  EXPECT_STREQ(lua_tostring(L, -2), "{}");
  EXPECT_STREQ(lua_tostring(L, -1), "{\r\n \"x\": 3\r\n}");
}

}  // namespace
}  // namespace luahelm::lua
