#pragma once
// Where a pipe name lives: the socket file NAME inside a per-user directory
// of mode 0700, $XDG_RUNTIME_DIR/luahelm/ or, where that is unset,
// /tmp/luahelm-UID/. Clients find the host by the same rule.
#include <string>

namespace luahelm::startup {

std::string socketDirectory();

// Creates the directory or checks that it is ours. Throws std::runtime_error.
void prepareSocketDirectory(const std::string& dir);

std::string socketPath(const std::string& dir, const std::string& pipeName);

}  // namespace luahelm::startup
