/*
 * Runs a Lua table function named by a JSON request and writes its results back as JSON. One
 * document serves both ways: arguments are read out before it is cleared and refilled with the
 * results, which are read from the Lua stack.
 */
#include "handler/data_commands.h"

#include <vector>

#include "json/json_document.h"
#include "lua/lua_values.h"

namespace luahelm::handler {

std::string runCall(lua::ILuaBinding& lua, const std::string& command) {
  auto doc = json::makeJsonDocument(command);
  const std::string lib = variantToText(doc->getValue("lib", Variant::string("")));
  const std::string field = variantToText(doc->getValue("field", Variant::string("")));
  const std::int64_t argc = variantToInteger(doc->getValue("argc", Variant::integer(0)));
  // Checked before reserve, where a negative count would turn into a huge size.
  if (argc < 0 || argc > lua::kMaxCallArguments) throw VariantError("argc out of range");

  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(argc));
  // A missing argument still takes its slot, as the document's default value, so later ones keep
  // their positions.
  for (std::int64_t i = 1; i <= argc; ++i) args.push_back(doc->value("arg" + std::to_string(i) + "value"));

  if (!lua.tableFunctionExists(lib, field)) return {};
  const int n = lua.callTableFunction(lib, field, args);

  lua_State* L = lua.state();
  doc->clear();
  doc->setValue("resc", Variant::integer(n));
  for (int k = 0; k < n; ++k) {
    // Results lie in order with the last on top: for n = 3, k = 0 reads -3 and k = 2 reads -1.
    const int index = -(n - k);
    const int type = lua_type(L, index);
    const std::string prefix = "res" + std::to_string(k);
    switch (type) {
      case LUA_TBOOLEAN:
        doc->setValue(prefix + "value", Variant::boolean(lua_toboolean(L, index) != 0));
        break;
      case LUA_TNUMBER:
        doc->setValue(prefix + "value", Variant::real(lua_tonumber(L, index)));
        break;
      case LUA_TSTRING:
        doc->setValue(prefix + "value", lua::toVariant(L, index));
        break;
      default:
        break;
    }
    // Written for other types too, so a nil or table result shows its type without a value.
    doc->setValue(prefix + "type", Variant::integer(type));
  }
  return doc->text();
}

}  // namespace luahelm::handler
