/*
 * Converts values between the Lua stack and Variant. Tables are walked recursively, with the depth
 * passed along to bound the walk, and other types are copied directly. toVariant keeps fractions
 * as doubles, whereas valueToVariant cuts them off, so the choice of entry point decides what 2.5
 * becomes.
 */
#include "lua/lua_values.h"

#include <cmath>
#include <cstdint>

namespace luahelm::lua {
namespace {

Variant toVariantAt(lua_State* L, int index, int depth);

Variant tableToVariantAt(lua_State* L, int index, int depth) {
  // Depths 0 to 32 are converted and 33 gives Null. The three slots cover the key and value of
  // lua_next with one to spare.
  if (depth > kMaxTableDepth || !lua_checkstack(L, 3)) return Variant();
  // The key pushed next would shift a relative index.
  index = absIndex(L, index);
  std::vector<Variant> items;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    items.push_back(toVariantAt(L, -1, depth + 1));
    // Removes the value but keeps the key, from which lua_next finds the following entry.
    lua_pop(L, 1);
  }
  return Variant::array(std::move(items));
}

Variant toVariantAt(lua_State* L, int index, int depth) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return Variant::boolean(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER: {
      const double d = lua_tonumber(L, index);
      // NaN passes the magnitude test but differs from its own floor, so it stays a double and
      // never reaches the cast.
      if (std::fabs(d) > 2147483647.0 || d != std::floor(d)) return Variant::real(d);
      return Variant::integer(static_cast<std::int64_t>(d));
    }
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return Variant::string(std::string(s, len));
    }
    case LUA_TTABLE:
      return tableToVariantAt(L, index, depth);
    default:
      return Variant();
  }
}

}  // namespace

bool isStackSlot(lua_State* L, int index) {
  if (index <= LUA_REGISTRYINDEX) return true;
  const int top = lua_gettop(L);
  // With three values on the stack, 3 and -3 are accepted; 0, 4 and -4 are not.
  return index > 0 ? index <= top : index < 0 && -index <= top;
}

int absIndex(lua_State* L, int index) {
  if (index >= 0 || index == LUA_GLOBALSINDEX || index == LUA_REGISTRYINDEX) return index;
  // With five values on the stack, -1 becomes 5.
  return lua_gettop(L) + index + 1;
}

void pushVariant(lua_State* L, const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::Boolean:
      lua_pushboolean(L, value.boolValue() ? 1 : 0);
      break;
    case Variant::Kind::Integer:
      lua_pushnumber(L, static_cast<lua_Number>(value.intValue()));
      break;
    case Variant::Kind::Double:
      lua_pushnumber(L, value.doubleValue());
      break;
    case Variant::Kind::String:
      lua_pushlstring(L, value.stringValue().data(), value.stringValue().size());
      break;
    case Variant::Kind::Null:
    case Variant::Kind::Array:
      lua_pushnil(L);
      break;
  }
}

Variant toVariant(lua_State* L, int index) { return toVariantAt(L, index, 0); }

Variant tableToVariant(lua_State* L, int index) { return tableToVariantAt(L, index, 0); }

Variant valueToVariant(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      return Variant::boolean(lua_toboolean(L, index) != 0);
    case LUA_TNUMBER: {
      const double d = std::trunc(lua_tonumber(L, index));
      // Out-of-range numbers have no integer value; keep them as they are.
      if (!(d >= -2147483648.0 && d <= 2147483647.0)) return Variant::real(lua_tonumber(L, index));
      return Variant::integer(static_cast<std::int32_t>(d));
    }
    case LUA_TSTRING:
      return toVariant(L, index);
    default:
      return toVariant(L, index);
  }
}

std::string errorText(lua_State* L, int index) {
  std::size_t len = 0;
  if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
    // lua_tolstring turns a number into a string in place, so it works on a copy and the caller's
    // slot keeps its type.
    lua_pushvalue(L, index);
    const char* s = lua_tolstring(L, -1, &len);
    std::string text(s, len);
    lua_pop(L, 1);
    return text;
  }
  return "(error object is not a string)";
}

}  // namespace luahelm::lua
