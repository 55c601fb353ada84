#pragma once
#include <string>

namespace luahelm::server {

// Binds and listens on a Unix stream socket of mode 0600 at path. A socket
// file already there is taken as left by a dead host and replaced: the
// caller holds the lock that guards the name. Throws std::system_error.
int listenOnUnixSocket(const std::string& path);

}  // namespace luahelm::server
