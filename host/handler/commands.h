#pragma once
// The request commands, by their "CmdID".
#include <cstdint>
#include <string>

#include "lua/lua_binding.h"

namespace luahelm::handler {

constexpr std::int32_t kListModuleCommand = 1;
constexpr std::int32_t kCallCommand = 2;
constexpr std::int32_t kFieldCommand = 3;
constexpr std::int32_t kHaltCommand = 4;
constexpr std::int32_t kSetSessionCommand = 5;

constexpr int kHaltExitCode = 1;

// Request and answer field names and the answer ID.
constexpr const char* kCmdIdField = "CmdID";
constexpr const char* kCommandField = "Command";
constexpr const char* kSessionField = "SID";
constexpr const char* kJsonField = "json";
constexpr const char* kAnswerId = "ret";

using DataCommandFn = std::string (*)(lua::ILuaBinding&, const std::string&);

struct DataCommand {
  std::int32_t id;
  DataCommandFn run;
};

// nullptr for an id that is not a data command.
const DataCommand* findDataCommand(std::int32_t id);

}  // namespace luahelm::handler
