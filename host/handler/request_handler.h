#pragma once
// Answers one request: the session rule, then the command.
#include <functional>
#include <memory>

#include "lua/lua_binding.h"
#include "wire/message.h"

namespace luahelm::handler {

class IRequestHandler {
 public:
  virtual ~IRequestHandler() = default;
  // Safe to call from several threads: requests take turns. An exception
  // means the request failed and gets no answer.
  virtual void handleRequest(const wire::Message& request, wire::Message& response) = 0;
};

// halt ends the process with the given exit code; it is not expected to return.
using HaltFn = std::function<void(int exitCode)>;

std::unique_ptr<IRequestHandler> makeRequestHandler(lua::ILuaBinding& lua, HaltFn halt);

}  // namespace luahelm::handler
