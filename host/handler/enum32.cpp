/*
 * Lists a Lua table as JSON in a fixed order. The members are first collected, because lua_next
 * visits keys in no set order, then sorted and written to the document. The Lua entry point turns
 * C++ exceptions into a Lua error.
 */
#include "handler/enum32.h"

#include <algorithm>
#include <vector>

#include "json/json_document.h"
#include "lua/lua_values.h"

namespace luahelm::handler {
namespace {

struct Member {
  bool numeric;
  lua_Number number;
  std::string name;
  int type;
};

bool listedBefore(const Member& a, const Member& b) {
  if (a.numeric != b.numeric) return a.numeric;
  // Lua allows no NaN keys, so this is a valid ordering for the sort.
  if (a.numeric) return a.number < b.number;
  return a.name < b.name;
}

}  // namespace

std::string listTable(lua_State* L, int index) {
  auto doc = json::makeJsonDocument();
  if (!lua::isStackSlot(L, index) || !lua_istable(L, index) || !lua_checkstack(L, 4)) return doc->text();
  // A relative index would point elsewhere once the loop pushes values.
  index = lua::absIndex(L, index);
  std::vector<Member> members;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    const int keyType = lua_type(L, -2);
    if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING) {
      // Turn a copy into text: converting the key itself would derail lua_next.
      lua_pushvalue(L, -2);
      std::size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      // With the copy on top, -2 is the value and -3 the original key.
      members.push_back({keyType == LUA_TNUMBER, lua_tonumber(L, -3), std::string(s, len), lua_type(L, -2)});
      lua_pop(L, 1);
    }
    // Drops the value but leaves the key, which lua_next needs to go on.
    lua_pop(L, 1);
  }
  std::stable_sort(members.begin(), members.end(), listedBefore);
  // Keys 1 and "1" share a name: the number is written first, then the string key's type replaces
  // it in the same place.
  for (const Member& m : members) doc->setValue(m.name, Variant::integer(m.type));
  return doc->text();
}

int luaEnum32(lua_State* L) {
  bool failed = false;
  try {
    const std::string text = listTable(L, lua_gettop(L));
    lua_pushlstring(L, text.data(), text.size());
  } catch (...) {
    failed = true;
  }
  // Raised outside the try block: a Lua error must not cross C++ frames.
  if (failed) return luaL_error(L, "cannot list the table");
  return 1;
}

void registerEnum32(lua_State* L) {
  lua_pushcfunction(L, luaEnum32);
  lua_setfield(L, LUA_GLOBALSINDEX, kEnum32Global);
}

}  // namespace luahelm::handler
