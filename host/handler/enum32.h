#pragma once
// `_enum32(t)`: the JSON listing of a table's members, each mapped to the
// Lua type number of its value. Number keys come first in ascending order,
// then string keys in byte order; other keys have no name and are left out.
#include <string>

#include <lua.hpp>

namespace luahelm::handler {

constexpr const char* kEnum32Global = "_enum32";

// The listing of the table at index, or "{}" when it is not a table or the
// index names no slot (0, or past the top: the call had no argument).
std::string listTable(lua_State* L, int index);

// The Lua function: lists its last argument.
int luaEnum32(lua_State* L);

void registerEnum32(lua_State* L);

}  // namespace luahelm::handler
