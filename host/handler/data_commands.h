#pragma once
// The three commands that work on the Lua state. Each takes the request's
// "Command" text and returns the answer's "json" text; an exception ends the
// request without an answer.
#include <string>

#include "lua/lua_binding.h"

namespace luahelm::handler {

// Command 1: loads the module named by the identifier characters of the text
// unless a global of that name exists, and lists it.
std::string runModuleListing(lua::ILuaBinding& lua, const std::string& command);

// Command 2: {"lib", "field", "argc", "arg<i>value"...} -> {"resc", "res<k>value", "res<k>type"...}.
std::string runCall(lua::ILuaBinding& lua, const std::string& command);

// Command 3: {"lib", "field", "method": "set"|"get", "settype", "setvalue"}.
std::string runFieldAccess(lua::ILuaBinding& lua, const std::string& command);

// Keeps 0-9, A-Z, a-z and "_".
std::string keepIdentChars(const std::string& text);

}  // namespace luahelm::handler
