#pragma once
// The one Lua state of the host and the operations the commands are built
// from. Not thread-safe: callers hold the request lock.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "variant/variant.h"

namespace luahelm::lua {

// A Lua error raised while the host ran Lua code on a request's behalf.
class LuaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// More arguments than this are refused before anything is pushed.
constexpr int kMaxCallArguments = 256;

class ILuaBinding {
 public:
  virtual ~ILuaBinding() = default;

  virtual lua_State* state() = 0;

  // Loads and runs a chunk; its errors are discarded. The stack is kept.
  virtual void runChunk(std::string_view chunk) = 0;
  // The global by raw access, read back as a single value (Null when absent).
  virtual Variant globalValue(std::string_view name) = 0;
  // Raw-assigns nil to a global.
  virtual void clearGlobal(std::string_view name) = 0;

  // True when global `table` is a table whose raw member `field` is a function.
  virtual bool tableFunctionExists(std::string_view table, std::string_view field) = 0;
  // Calls table.field(args...) and leaves the results on the stack, first
  // deepest; returns their number. Lua errors become LuaError.
  virtual int callTableFunction(std::string_view table, std::string_view field, const std::vector<Variant>& args) = 0;

  // Pushes the global (raw access) and returns its absolute index.
  virtual int pushGlobal(std::string_view name) = 0;
  // t[name] = value with ordinary assignment; Lua errors become LuaError.
  virtual void setTableField(int tableIndex, std::string_view name, const Variant& value) = 0;
  // Pushes t[name] with ordinary indexing and returns its Lua type;
  // Lua errors become LuaError.
  virtual int pushTableField(int tableIndex, std::string_view name) = 0;
};

// A fresh state with the standard libraries open.
std::unique_ptr<ILuaBinding> makeLuaBinding();

// Restores the stack height on every way out of a request.
class StackGuard {
 public:
  explicit StackGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~StackGuard() { lua_settop(L_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  lua_State* L_;
  int top_;
};

}  // namespace luahelm::lua
