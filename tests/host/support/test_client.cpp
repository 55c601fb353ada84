/*
 * Speaks the host's wire protocol from the test's side of a Unix socket. Requests are built from
 * the inside out: integers and UTF-16 text become named values, frame puts lengths around the ID
 * and the data, and Client::send writes the bytes. readAnswer takes the same layout apart, with
 * readExact limiting how long each piece may take. A Client owns one descriptor, and connect must
 * succeed before anything is sent or read.
 */
#include "test_client.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace hosttest {

std::string socketPath(const std::optional<std::string>& xdgRuntimeDir, const std::string& name) {
  if (xdgRuntimeDir && !xdgRuntimeDir->empty()) return *xdgRuntimeDir + "/luahelm/" + name;
  return "/tmp/luahelm-" + std::to_string(::geteuid()) + "/" + name;
}

// Needs well-formed UTF-8: the lead byte alone decides how many bytes are taken. Units are written
// low byte first.
std::string utf16(std::string_view s) {
  std::string out;
  auto unit = [&](unsigned u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    std::size_t n;
    if (c < 0x80)
      cp = c, n = 1;
    else if (c < 0xE0)
      cp = c & 0x1F, n = 2;
    else if (c < 0xF0)
      cp = c & 0x0F, n = 3;
    else
      cp = c & 0x07, n = 4;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose
      // upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string utf8(std::string_view b) {
  std::string out;
  auto put = [&](unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  // An odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    unsigned u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < b.size()) {
      const unsigned low = static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
      // The reverse of the split in utf16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of 2 skips the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    put(u);
  }
  return out;
}

std::string le32(std::int32_t v) {
  std::string out(4, '\0');
  // The cast to unsigned makes the shift work on the two's complement bits, so -4 becomes FC FF FF
  // FF. Tests use this to send negative lengths.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

std::string le64(std::int64_t v) {
  std::string out(8, '\0');
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  return out;
}

std::string namedValue(std::string_view name, std::string_view valueBytes) {
  const std::string n = utf16(name);
  // The name has a 4-byte length and the value an 8-byte one, both in bytes. "CmdID" with an
  // integer takes 4 + 10 + 8 + 4 = 26 bytes.
  return le32(static_cast<std::int32_t>(n.size())) + n + le64(static_cast<std::int64_t>(valueBytes.size())) +
         std::string(valueBytes);
}

std::string intValue(std::string_view name, std::int32_t v) { return namedValue(name, le32(v)); }

std::string stringValue(std::string_view name, std::string_view text) {
  // Empty text yields no entry at all, so a request with an empty sid carries no "SID".
  return text.empty() ? std::string() : namedValue(name, utf16(text));
}

std::string frame(std::string_view idBytes, std::string_view data) {
  return le64(static_cast<std::int64_t>(idBytes.size())) + std::string(idBytes) +
         le64(static_cast<std::int64_t>(data.size())) + std::string(data);
}

std::string request(std::int32_t cmdId, std::string_view command, std::string_view sid) {
  return frame(utf16("req"), intValue("CmdID", cmdId) + stringValue("Command", command) + stringValue("SID", sid));
}

std::string Answer::text(const std::string& name) const {
  auto it = values.find(name);
  // A missing value and an empty one both give an empty string.
  return it == values.end() ? std::string() : utf8(it->second);
}

Client::~Client() { close(); }

void Client::close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 lets close run again from connect or the destructor without closing a
  // descriptor twice.
  fd_ = -1;
}

bool Client::connect(const std::string& path) {
  close();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path as long as the array is refused too, since the terminating null needs the last byte.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close();
    return false;
  }
  return true;
}

bool Client::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns writing to a closed
    // connection into an error; SIGPIPE would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> Client::readExact(std::size_t size, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string out;
  out.reserve(size);
  char buf[65536];
  while (out.size() < size) {
    // Worked out anew each round, so data trickling in cannot stretch the total wait beyond the
    // timeout.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    // Never asks for more than is missing, because later bytes belong to the next field or the
    // next answer.
    const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, size - out.size()), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Bytes pass through unsigned char so that values above 0x7F are not sign-extended. With n = 4 the
// result is never negative.
static std::int64_t readLe(const std::string& b, std::size_t pos, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i)
    v |= static_cast<std::uint64_t>(static_cast<unsigned char>(b[pos + i])) << (8 * i);
  return static_cast<std::int64_t>(v);
}

// The timeout applies to each of the four reads separately, so a slow answer may take longer in
// total.
std::optional<Answer> Client::readAnswer(std::chrono::milliseconds timeout) {
  Answer a;
  auto idLen = readExact(8, timeout);
  if (!idLen) return std::nullopt;
  auto id = readExact(static_cast<std::size_t>(readLe(*idLen, 0, 8)), timeout);
  auto dataLen = id ? readExact(8, timeout) : std::nullopt;
  if (!dataLen) return std::nullopt;
  auto data = readExact(static_cast<std::size_t>(readLe(*dataLen, 0, 8)), timeout);
  if (!data) return std::nullopt;
  a.idBytes = *id;
  a.data = *data;
  // pos moves over a 4-byte name length, the name, an 8-byte value length and the value. If a name
  // is repeated, the last value stays.
  for (std::size_t pos = 0; pos < a.data.size();) {
    const auto nameLen = static_cast<std::size_t>(readLe(a.data, pos, 4));
    const std::string name = utf8(a.data.substr(pos + 4, nameLen));
    pos += 4 + nameLen;
    const auto valueLen = static_cast<std::size_t>(readLe(a.data, pos, 8));
    a.values[name] = a.data.substr(pos + 8, valueLen);
    pos += 8 + valueLen;
  }
  return a;
}

bool Client::closedByHost(std::chrono::milliseconds timeout) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char c;
  // End of stream and a reset both count as closed. A byte that arrives gives false and is
  // consumed, so an answer still waiting to be read would be mistaken for an open connection.
  return ::recv(fd_, &c, 1, 0) <= 0;
}

std::optional<Answer> Client::call(std::int32_t cmdId, std::string_view command, std::string_view sid) {
  if (!send(request(cmdId, command, sid))) return std::nullopt;
  return readAnswer();
}

std::optional<std::string> Client::json(std::int32_t cmdId, std::string_view command, std::string_view sid) {
  auto a = call(cmdId, command, sid);
  if (!a) return std::nullopt;
  return a->text("json");
}

}  // namespace hosttest
