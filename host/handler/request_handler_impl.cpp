#include <mutex>
#include <string>

#include "handler/commands.h"
#include "handler/request_handler.h"

namespace luahelm::handler {
namespace {

class RequestHandlerImpl final : public IRequestHandler {
 public:
  RequestHandlerImpl(lua::ILuaBinding& lua, HaltFn halt) : lua_(lua), halt_(std::move(halt)) {}

  void handleRequest(const wire::Message& request, wire::Message& response) override {
    // One request at a time holds the Lua state and the session id.
    std::lock_guard<std::mutex> lock(mutex_);
    lua::StackGuard guard(lua_.state());

    const std::int32_t cmdId = request.getInteger(kCmdIdField);
    // Session ids compare as the units received: converted text would make
    // every lone surrogate equal to U+FFFD and to each other.
    const std::string sid = request.getUnits(kSessionField);

    // The first session id set is kept for the life of the process.
    if (cmdId == kSetSessionCommand && sessionId_.empty()) sessionId_ = request.getUnits(kCommandField);
    if (sid != sessionId_) return;

    if (cmdId == kHaltCommand) {
      halt_(kHaltExitCode);
      return;
    }
    const DataCommand* data = findDataCommand(cmdId);
    if (data == nullptr) return;
    const std::string json = data->run(lua_, request.getString(kCommandField));
    response.setId(kAnswerId);
    response.setString(kJsonField, json);
  }

 private:
  lua::ILuaBinding& lua_;
  HaltFn halt_;
  std::mutex mutex_;
  std::string sessionId_;  // UTF-16LE units
};

}  // namespace

std::unique_ptr<IRequestHandler> makeRequestHandler(lua::ILuaBinding& lua, HaltFn halt) {
  return std::make_unique<RequestHandlerImpl>(lua, std::move(halt));
}

}  // namespace luahelm::handler
