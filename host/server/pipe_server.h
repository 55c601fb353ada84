#pragma once
// The message server: accepts local clients on a Unix socket and serves the
// requests of each connection one after another. A worker thread serves a
// connection while its client talks; a silent one waits, with every other,
// on one event thread until it speaks again. A new worker starts whenever
// none is free, so no client (idle, stopped inside a frame, or slow) keeps
// another from being served, and a silent connection costs its socket and a
// few hundred bytes.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include <sys/types.h>

#include "wire/message.h"

namespace luahelm::server {

struct PipeServerConfig {
  std::string socketPath;
  uid_t allowedUid = 0;  // connections of any other user are closed at once
  // The stack of each worker thread, on which the request function runs.
  std::size_t workerStackBytes = std::size_t{8} << 20;
  // When a connection that moved at least this many bytes ends, free heap
  // memory goes back to the system (0: never).
  std::size_t trimAfterBytes = 0;
};

// Called on a worker thread; an exception ends the connection without an answer.
using RequestFn = std::function<void(const wire::Message& request, wire::Message& response)>;

class IPipeServer {
 public:
  virtual ~IPipeServer() = default;
  // Listens and starts accepting. Throws std::system_error when it cannot listen.
  virtual void start() = 0;
  // Ends all connections and removes the socket. False when a request was
  // still running after the timeout (its thread is then left behind).
  virtual bool stop(std::chrono::milliseconds timeout) = 0;
};

std::unique_ptr<IPipeServer> makePipeServer(PipeServerConfig config, RequestFn onRequest);

}  // namespace luahelm::server
