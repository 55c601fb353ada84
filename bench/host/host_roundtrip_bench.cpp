// Starts the real host and measures request/answer round trips per second of
// a small call (string.upper) for 1 and for 8 clients, each on its own
// connection. Usage: host_roundtrip_bench [seconds per figure, default 2]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host_process.h"
#include "test_client.h"

namespace {

const char* const kCall = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})";

// Round trips per second, or a negative figure when a client failed.
double measure(const std::string& socket, int clients, std::chrono::milliseconds duration) {
  std::atomic<long> total{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  const std::string request = hosttest::request(2, kCall);
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      hosttest::Client c;
      if (!c.connect(socket)) {
        failed = true;
        return;
      }
      while (!go) std::this_thread::yield();
      const auto end = std::chrono::steady_clock::now() + duration;
      long count = 0;
      while (std::chrono::steady_clock::now() < end) {
        if (!c.send(request) || !c.readAnswer()) {
          failed = true;
          break;
        }
        ++count;
      }
      total += count;
    });
  }
  const auto start = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return failed ? -1 : static_cast<double>(total) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const auto duration = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  hosttest::TempDir dir;
  const std::string name = hosttest::uniqueName("bench");
  hosttest::HostProcess host(LUAHELM_PATH, {"run", name}, dir.path(), dir.path());
  const std::string socket = hosttest::socketPath(dir.path(), name);
  if (!host.waitListening(socket)) {
    std::fprintf(stderr, "the host did not start: %s\n", host.stderrText().c_str());
    return 1;
  }
  for (int clients : {1, 8}) {
    const double rate = measure(socket, clients, duration);
    if (rate < 0) {
      std::fprintf(stderr, "a client failed with %d clients\n", clients);
      return 1;
    }
    std::printf("%d client%s: %.0f round trips/s\n", clients, clients == 1 ? "" : "s", rate);
  }
  return 0;
}
