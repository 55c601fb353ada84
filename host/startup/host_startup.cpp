#include "startup/host_startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include "handler/enum32.h"
#include "handler/request_handler.h"
#include "lua/lua_binding.h"
#include "server/pipe_server.h"
#include "server/stack_thread.h"
#include "startup/command_line.h"
#include "startup/instance_lock.h"
#include "startup/messages.h"
#include "startup/socket_address.h"

namespace luahelm::startup {
namespace {

// A client that sent and received this much gives the freed heap pages back
// when it leaves.
constexpr std::size_t kTrimAfterBytes = 256 * 1024;

int cannotListen(const std::string& why) {
  std::fprintf(stderr, "%s (%s)\n", kCannotListen, why.c_str());
  return kExitCannotListen;
}

// Blocked before any thread starts, so that only the main thread takes them.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

int runHost(int argc, const char* const* argv) {
  const auto cmd = parseCommandLine(argc, argv);
  if (!cmd) {
    std::fprintf(stderr, "%s\n%s\n", kUsageLine, kNameRule);
    return kExitUsage;
  }

  const std::string dir = socketDirectory();
  try {
    prepareSocketDirectory(dir);
  } catch (const std::exception& e) {
    return cannotListen(e.what());
  }

  // The lock makes the test race-free: of two copies started together
  // exactly one gets it, and it is released only when its holder ends.
  FileLock instanceLock;
  switch (instanceLock.tryAcquire(instanceLockPath(dir, executablePath()))) {
    case FileLock::Result::Acquired:
      break;
    case FileLock::Result::HeldElsewhere:
      std::fprintf(stderr, "%s\n", kSecondInstance);
      return kExitSecondInstance;
    case FileLock::Result::Failed:
      return cannotListen(instanceLock.error());
  }
  FileLock nameLock;
  switch (nameLock.tryAcquire(nameLockPath(dir, cmd->pipeName))) {
    case FileLock::Result::Acquired:
      break;
    case FileLock::Result::HeldElsewhere:
      return cannotListen(kNameInUse);
    case FileLock::Result::Failed:
      return cannotListen(nameLock.error());
  }

  // One heap for every thread: requests take turns on the Lua state, so
  // per-thread arenas buy nothing, and each arena that a worker's large
  // request grew stayed with the process (under client churn resident memory
  // climbed to a gigabyte). Set before any thread starts.
  mallopt(M_ARENA_MAX, 1);

  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  auto lua = lua::makeLuaBinding();
  handler::registerEnum32(lua->state());

  const std::string path = socketPath(dir, cmd->pipeName);
  auto handler = handler::makeRequestHandler(*lua, [path](int exitCode) {
    ::unlink(path.c_str());
    std::_Exit(exitCode);
  });
  auto server = server::makePipeServer(
      {path, ::geteuid(), server::kWorkerStackBytes, kTrimAfterBytes},
      [&handler](const wire::Message& request, wire::Message& response) { handler->handleRequest(request, response); });
  try {
    server->start();
  } catch (const std::exception& e) {
    return cannotListen(e.what());
  }

  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }

  if (!server->stop(std::chrono::seconds(3))) {
    // The Lua state is still in use by that request: it cannot be closed.
    std::fprintf(stderr, "%s\n", kStuckRequest);
    ::unlink(path.c_str());
    std::_Exit(kExitOk);
  }
  return kExitOk;
}

}  // namespace luahelm::startup
