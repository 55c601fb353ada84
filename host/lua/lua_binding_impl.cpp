/*
 * Implements the binding over one lua_State that it creates and closes. Globals and function
 * lookups use raw access, which runs no metamethods, while ordinary field access goes through
 * small C functions under lua_pcall. Failures there are copied into a LuaError after Lua has
 * returned. Some methods restore the stack themselves; those that leave results, or throw halfway,
 * rely on the caller's StackGuard.
 */
#include "lua/lua_binding.h"
#include "lua/lua_values.h"

namespace luahelm::lua {
namespace {

// Operations that may run metamethods run inside lua_pcall, in plain C
// functions: a Lua error must never unwind through C++ frames.
int protectedSet(lua_State* L) {
  luaL_checkany(L, 3);  // [table, key, value]
  lua_settop(L, 3);
  lua_settable(L, 1);
  return 0;
}

int protectedGet(lua_State* L) {
  luaL_checkany(L, 2);  // [table, key]
  lua_settop(L, 2);
  lua_gettable(L, 1);
  return 1;
}

void pushName(lua_State* L, std::string_view name) { lua_pushlstring(L, name.data(), name.size()); }

class LuaBindingImpl final : public ILuaBinding {
 public:
  LuaBindingImpl() : L_(luaL_newstate()) {
    if (L_ == nullptr) throw LuaError("cannot create the Lua state");
    luaL_openlibs(L_);
  }
  ~LuaBindingImpl() override { lua_close(L_); }

  lua_State* state() override { return L_; }

  void runChunk(std::string_view chunk) override {
    StackGuard guard(L_);
    // A load or run error leaves its message on the stack, where the guard drops it.
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "") == 0) lua_pcall(L_, 0, 0, 0);
  }

  Variant globalValue(std::string_view name) override {
    StackGuard guard(L_);
    pushName(L_, name);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    // The variant is built before the guard's destructor takes the value off the stack.
    return valueToVariant(L_, -1);
  }

  void clearGlobal(std::string_view name) override {
    pushName(L_, name);
    lua_pushnil(L_);
    lua_rawset(L_, LUA_GLOBALSINDEX);
  }

  bool tableFunctionExists(std::string_view table, std::string_view field) override {
    StackGuard guard(L_);
    pushName(L_, table);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    if (!lua_istable(L_, -1)) return false;
    pushName(L_, field);
    lua_rawget(L_, -2);
    return lua_isfunction(L_, -1);
  }

  int callTableFunction(std::string_view table, std::string_view field, const std::vector<Variant>& args) override {
    if (args.size() > static_cast<std::size_t>(kMaxCallArguments)) throw LuaError("too many arguments");
    if (!lua_checkstack(L_, static_cast<int>(args.size()) + 4)) throw LuaError("Lua stack overflow");
    pushName(L_, table);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    if (!lua_istable(L_, -1)) throw LuaError("not a table");
    // The table stays below the function, and lua_pcall replaces function and arguments with the
    // results. With the table at 5 and three results at 6 to 8, the count is 8 - 5 = 3.
    const int base = lua_gettop(L_);
    pushName(L_, field);
    // A missing field pushes nil; calling it fails inside lua_pcall and so ends as a LuaError.
    lua_rawget(L_, -2);
    for (const Variant& arg : args) pushVariant(L_, arg);
    if (lua_pcall(L_, static_cast<int>(args.size()), LUA_MULTRET, 0) != 0) {
      // Copied before the pop, after which Lua may collect the string.
      std::string message = errorText(L_, -1);
      lua_pop(L_, 1);
      throw LuaError(message);
    }
    return lua_gettop(L_) - base;
  }

  int pushGlobal(std::string_view name) override {
    pushName(L_, name);
    lua_rawget(L_, LUA_GLOBALSINDEX);
    return lua_gettop(L_);
  }

  void setTableField(int tableIndex, std::string_view name, const Variant& value) override {
    lua_checkstack(L_, 4);
    lua_pushcfunction(L_, protectedSet);
    // tableIndex must be absolute: the function just pushed has moved relative indices, and -1
    // would now name it.
    lua_pushvalue(L_, tableIndex);
    pushName(L_, name);
    pushVariant(L_, value);
    check(lua_pcall(L_, 3, 0, 0));
  }

  int pushTableField(int tableIndex, std::string_view name) override {
    lua_checkstack(L_, 3);
    lua_pushcfunction(L_, protectedGet);
    lua_pushvalue(L_, tableIndex);
    pushName(L_, name);
    check(lua_pcall(L_, 2, 1, 0));
    // The value stays on the stack for the caller to read and remove.
    return lua_type(L_, -1);
  }

 private:
  void check(int status) {
    if (status == 0) return;
    std::string message = errorText(L_, -1);
    lua_pop(L_, 1);
    throw LuaError(message);
  }

  lua_State* L_;
};

}  // namespace

std::unique_ptr<ILuaBinding> makeLuaBinding() { return std::make_unique<LuaBindingImpl>(); }

}  // namespace luahelm::lua
