/*
 * Turns a path into a listening Unix stream socket, replacing a socket file already there. The
 * caller gets either a descriptor it must close or an exception, and on failure the descriptor
 * opened here is closed first.
 */
#include "server/unix_listener.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace luahelm::server {
namespace {

[[noreturn]] void fail(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

int listenOnUnixSocket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path as long as sun_path is already refused.
  if (path.size() >= sizeof addr.sun_path) fail(ENAMETOOLONG, path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

  struct stat st {};
  // lstat looks at the link itself, so a symbolic link is refused, even one that leads to a
  // socket.
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) fail(EEXIST, path + " exists and is not a socket");
    if (::unlink(path.c_str()) != 0) fail(errno, path);
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) fail(errno, "socket");
  // The socket file is made 0600 from the start; the directory is 0700 anyway.
  const mode_t oldMask = ::umask(0177);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  // Kept because close may overwrite errno before it is reported.
  const int bindErr = errno;
  ::umask(oldMask);
  if (bound != 0) {
    ::close(fd);
    fail(bindErr, path);
  }
  if (::listen(fd, SOMAXCONN) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    fail(err, path);
  }
  return fd;
}

}  // namespace luahelm::server
