#include "protocol_input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "handler/enum32.h"
#include "handler/request_handler.h"
#include "lua/lua_binding.h"
#include "wire/frame_codec.h"

namespace luahelm::fuzz {
namespace {

// Functions a request could use to touch the machine (files, processes,
// loaded code) or to spend unbounded memory or time inside one C call (string
// repetition, backtracking patterns). The host does not sandbox Lua; the
// fuzzer must, so that a run is safe and its findings are faults of the host.
const char* const kSandbox =
    "os, io, debug, package, require, module, dofile, loadfile, load, loadstring, print, collectgarbage, "
    "newproxy = nil "
    "for _, f in ipairs({'rep', 'dump', 'find', 'match', 'gmatch', 'gfind', 'gsub'}) do "
    "string[f] = nil end";

constexpr int kMaxRequestsPerInput = 32;

class BufferSource final : public wire::IByteSource {
 public:
  BufferSource(const char* data, std::size_t size) : data_(data), size_(size) {}
  bool readExact(char* buf, std::size_t size) override {
    if (size_ - pos_ < size) return false;
    std::copy_n(data_ + pos_, size, buf);
    pos_ += size;
    return true;
  }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class BufferSink final : public wire::IByteSink {
 public:
  bool writeAll(const char* buf, std::size_t size) override {
    bytes.append(buf, size);
    return true;
  }
  std::string bytes;
};

// An answer frame must read back as the message that was written.
void checkAnswerReadsBack(const wire::Message& response) {
  BufferSink sink;
  if (!wire::writeMessage(sink, response)) __builtin_trap();
  if (sink.bytes.size() > static_cast<std::size_t>(wire::kMaxDataBytes)) return;
  BufferSource source(sink.bytes.data(), sink.bytes.size());
  wire::Message again;
  if (wire::readRequest(source, again) != wire::ReadResult::Message) __builtin_trap();
  if (again.idBytes() != response.idBytes() || again.dataBytes() != response.dataBytes()) __builtin_trap();
}

class Session {
 public:
  Session() {
    handler::registerEnum32(lua_->state());
    lua_->runChunk(kSandbox);
    if (lua_->globalValue("os").kind() != Variant::Kind::Null) __builtin_trap();
  }

  void serve(const wire::Message& request) {
    const int top = lua_gettop(lua_->state());
    wire::Message response;
    try {
      handler_->handleRequest(request, response);
    } catch (const std::exception&) {
      // A refused request: the server closes the connection.
    }
    if (lua_gettop(lua_->state()) != top) __builtin_trap();
    checkAnswerReadsBack(response);
  }

 private:
  std::unique_ptr<lua::ILuaBinding> lua_ = lua::makeLuaBinding();
  std::vector<int> halts_;
  std::unique_ptr<handler::IRequestHandler> handler_ =
      handler::makeRequestHandler(*lua_, [this](int code) { halts_.push_back(code); });
};

}  // namespace

void runProtocolInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  const std::size_t rest = size - 1;
  Session session;
  const int mode = data[0] % 4;
  if (mode == 0) {
    BufferSource source(bytes, rest);
    for (int i = 0; i < kMaxRequestsPerInput; ++i) {
      wire::Message request;
      if (wire::readRequest(source, request) != wire::ReadResult::Message) return;
      session.serve(request);
    }
    return;
  }
  wire::Message request;
  request.setInteger("CmdID", mode);
  request.setString("Command", std::string(bytes, rest));
  session.serve(request);
}

}  // namespace luahelm::fuzz
