#pragma once
// Every text and exit code the host shows at start-up and shut-down.
namespace luahelm::startup {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitSecondInstance = 3;
constexpr int kExitCannotListen = 4;

constexpr const char* kUsageLine = "usage: luahelm run NAME";
constexpr const char* kNameRule = "NAME must be non-empty, must not start with '.' and must not contain '/'";
constexpr const char* kSecondInstance = "luahelm: another instance is already running";
constexpr const char* kCannotListen = "luahelm: Could not create new pipe instance.";
constexpr const char* kNameInUse = "the name is served by another host";
constexpr const char* kStuckRequest = "luahelm: a request did not end at shutdown";

}  // namespace luahelm::startup
