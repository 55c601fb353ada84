#include "handler/data_commands.h"

namespace luahelm::handler {
namespace {

constexpr const char* kListingGlobal = "_enum32res";

}  // namespace

std::string keepIdentChars(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') out += c;
  }
  return out;
}

std::string runModuleListing(lua::ILuaBinding& lua, const std::string& command) {
  const std::string m = keepIdentChars(command);
  // Cleared first, so that a listing chunk that fails cannot answer with
  // the listing of an earlier request.
  lua.clearGlobal(kListingGlobal);
  lua.runChunk("if " + m + " == nil then " + m + " = require(\"" + m + "\") end");
  lua.runChunk(std::string(kListingGlobal) + " = _enum32(" + m + ")");
  const Variant listing = lua.globalValue(kListingGlobal);
  switch (listing.kind()) {
    case Variant::Kind::String:
    case Variant::Kind::Boolean:
    case Variant::Kind::Integer:
    case Variant::Kind::Double:
      return variantToText(listing);
    case Variant::Kind::Null:
    case Variant::Kind::Array:
      break;
  }
  return "{}";
}

}  // namespace luahelm::handler
