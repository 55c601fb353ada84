#pragma once
// A minimal client for the host's wire format, written from the format
// itself: little-endian lengths, UTF-16LE texts, named values.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace hosttest {

// The socket address rule: $XDG_RUNTIME_DIR/luahelm/NAME, else /tmp/luahelm-UID/NAME.
std::string socketPath(const std::optional<std::string>& xdgRuntimeDir, const std::string& name);

std::string utf16(std::string_view utf8);
std::string utf8(std::string_view utf16le);
std::string le32(std::int32_t v);
std::string le64(std::int64_t v);

// One named value: 4-byte name length, name, 8-byte value length, value.
std::string namedValue(std::string_view name, std::string_view valueBytes);
std::string intValue(std::string_view name, std::int32_t v);
std::string stringValue(std::string_view name, std::string_view text);
std::string frame(std::string_view idBytes, std::string_view data);
// CmdID, Command and SID; empty texts are left out as the format says.
std::string request(std::int32_t cmdId, std::string_view command, std::string_view sid = {});

struct Answer {
  std::string idBytes;
  std::string data;
  std::map<std::string, std::string> values;  // UTF-8 name -> raw value bytes
  std::string id() const { return utf8(idBytes); }
  bool has(const std::string& name) const { return values.count(name) != 0; }
  std::string text(const std::string& name) const;
};

class Client {
 public:
  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connect(const std::string& path);
  bool send(std::string_view bytes);
  // The next answer frame; nullopt when the connection ends or time runs out.
  std::optional<Answer> readAnswer(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::optional<std::string> readExact(std::size_t size, std::chrono::milliseconds timeout);
  // True when the host closes the connection without sending anything more.
  bool closedByHost(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::optional<Answer> call(std::int32_t cmdId, std::string_view command, std::string_view sid = {});
  // The JSON text of a data command's answer ("" when the field is absent).
  std::optional<std::string> json(std::int32_t cmdId, std::string_view command, std::string_view sid = {});
  void close();

 private:
  int fd_ = -1;
};

}  // namespace hosttest
