#pragma once
// Moving values between variants and the Lua stack.
#include <lua.hpp>

#include "variant/variant.h"

namespace luahelm::lua {

// Tables nested deeper than this convert to Null, so a table that holds
// itself ends the walk instead of the stack.
constexpr int kMaxTableDepth = 32;

// Null and arrays push nil; strings push their whole bytes.
void pushVariant(lua_State* L, const Variant& value);

// nil and none give Null; userdata, functions and threads give Null (an
// address means nothing to a peer); a number is an integer when it is whole
// and within 32-bit magnitude, else a double; tables become arrays.
Variant toVariant(lua_State* L, int index);

// The values of the table in traversal order; keys are dropped.
Variant tableToVariant(lua_State* L, int index);

// For single values read back: numbers truncate to 32-bit integers.
Variant valueToVariant(lua_State* L, int index);

// True for a pseudo-index and for an index of an existing slot; the Lua API
// must never be handed any other (0, or past the top, reads beyond the stack).
bool isStackSlot(lua_State* L, int index);

// A relative index made absolute; pseudo-indices are kept.
int absIndex(lua_State* L, int index);

// The error value on top of the stack as text.
std::string errorText(lua_State* L, int index);

}  // namespace luahelm::lua
