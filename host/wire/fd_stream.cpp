/*
 * Moves whole buffers over a socket, repeating recv or send until every byte is through and adding
 * the bytes to moved_. Calls interrupted by a signal are repeated. After a false result, part of
 * the data may already have moved.
 */
#include "wire/fd_stream.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace luahelm::wire {

bool FdStream::readExact(char* buf, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd_, buf, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the peer closed its side, so the rest will not come.
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<std::size_t>(n);
    moved_ += static_cast<std::size_t>(n);
  }
  return true;
}

bool FdStream::writeAll(const char* buf, std::size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL: a peer that left must not kill the host with SIGPIPE.
    const ssize_t n = ::send(fd_, buf, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf += n;
    size -= static_cast<std::size_t>(n);
    moved_ += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace luahelm::wire
