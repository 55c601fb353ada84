#include "handler/data_commands.h"

#include <cmath>

#include "json/json_document.h"
#include "lua/lua_values.h"
#include "wire/frame_codec.h"

namespace luahelm::handler {
namespace {

// The answer frame carries the text as UTF-16 (the text is ASCII: two
// bytes a character) after the "json" name and the two length fields.
constexpr std::size_t kMaxEchoChars = static_cast<std::size_t>(wire::kMaxDataBytes - 4 - 8 - 8) / 2;
constexpr int kMaxEchoDepth = 32;

// Whole numbers read back as integers, every other number as itself.
Variant numberValue(double d) {
  if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
    return Variant::integer(static_cast<std::int64_t>(d));
  return Variant::real(d);
}

// The value stored when "setvalue" is absent, by "settype"; Null when the
// type is not one that can be set.
Variant setDefault(std::int64_t setType) {
  switch (setType) {
    case LUA_TBOOLEAN:
      return Variant::boolean(false);
    case LUA_TNUMBER:
      return Variant::integer(0);
    case LUA_TSTRING:
      return Variant::string("");
    default:
      return Variant();
  }
}

}  // namespace

std::string runFieldAccess(lua::ILuaBinding& lua, const std::string& command) {
  auto doc = json::makeJsonDocument(command);
  const std::string lib = variantToText(doc->getValue("lib", Variant::string("")));
  const std::string field = variantToText(doc->getValue("field", Variant::string("")));
  const std::string method = variantToText(doc->getValue("method", Variant::string("")));

  const int table = lua.pushGlobal(lib);
  if (method == "set") {
    const Variant fallback = setDefault(variantToInteger(doc->getValue("settype", Variant::integer(-2))));
    if (!fallback.isNull()) lua.setTableField(table, field, doc->getValue("setvalue", fallback));
    doc->clear();
  } else if (method == "get") {
    doc->clear();
    const int type = lua.pushTableField(table, field);
    lua_State* L = lua.state();
    switch (type) {
      case LUA_TBOOLEAN:
        doc->setValue("resvalue", Variant::boolean(lua_toboolean(L, -1) != 0));
        break;
      case LUA_TNUMBER:
        doc->setValue("resvalue", numberValue(lua_tonumber(L, -1)));
        break;
      case LUA_TSTRING:
        doc->setValue("resvalue", lua::toVariant(L, -1));
        break;
      default:
        break;
    }
    lua_pop(L, 1);
    doc->setValue("restype", Variant::integer(type));
  } else {
    // The request comes back indented, one space per level: refuse what
    // would not fit in one frame or nests past a few levels, so that a small
    // request cannot buy a huge answer.
    auto echo = doc->textWithin(kMaxEchoChars, kMaxEchoDepth);
    if (!echo) throw json::JsonError("the request document is too large to print back");
    return std::move(*echo);
  }
  return doc->text();
}

}  // namespace luahelm::handler
