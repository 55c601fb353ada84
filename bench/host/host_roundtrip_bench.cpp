// Starts the real host and measures request/answer round trips per second of
// a small call (string.upper) for several numbers of clients, each on its own
// connection, and the slowest round trip of any client.
// Usage: host_roundtrip_bench [seconds per figure, default 2] [client counts, default 1,8,64]
// ($LUAHELM_BIN names another host binary to measure.)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "host_process.h"
#include "test_client.h"

namespace {

const char* const kCall = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})";

struct Figures {
  double perSecond = -1;  // negative when a client failed
  double slowestMs = 0;
};

// Runs one thread per client and adds up their round trips. A single failed client voids the whole
// figure, since a rate over fewer clients would not be the one asked for.
Figures measure(const std::string& socket, int clients, std::chrono::milliseconds duration) {
  std::atomic<long> total{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> go{false};
  std::atomic<long> slowestUs{0};
  std::vector<std::thread> threads;
  const std::string request = hosttest::request(2, kCall);
  for (int i = 0; i < clients; ++i) {
    // Captures the locals by reference, which holds only because every thread is joined before
    // this function returns.
    threads.emplace_back([&] {
      hosttest::Client c;
      if (!c.connect(socket)) {
        failed = true;
        return;
      }
      while (!go) std::this_thread::yield();
      const auto end = std::chrono::steady_clock::now() + duration;
      long count = 0;
      long slowest = 0;
      // The deadline is tested between round trips, so the last one may end after it. Each trip
      // starts at the clock reading that ended the one before, which leaves no gap unmeasured.
      for (auto now = std::chrono::steady_clock::now(); now < end;) {
        if (!c.send(request) || !c.readAnswer()) {
          failed = true;
          break;
        }
        const auto after = std::chrono::steady_clock::now();
        slowest = std::max<long>(slowest, std::chrono::duration_cast<std::chrono::microseconds>(after - now).count());
        now = after;
        ++count;
      }
      total += count;
      // Raises the shared maximum without a lock. A failed exchange reloads `seen`: if this thread
      // has 1200 and another has just stored 1500, the loop ends and 1500 stays.
      for (long seen = slowestUs; slowest > seen && !slowestUs.compare_exchange_weak(seen, slowest);) {
      }
    });
  }
  // Read before the clients are released, so that no round trip falls outside the measured time.
  const auto start = std::chrono::steady_clock::now();
  go = true;
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failed) return {};
  return {static_cast<double>(total) / seconds, static_cast<double>(slowestUs) / 1000.0};
}

std::vector<int> clientCounts(const char* list) {
  std::vector<int> counts;
  for (const char* p = list; *p != '\0';) {
    char* end = nullptr;
    const long n = std::strtol(p, &end, 10);
    // No number could be read here, so parsing stops and keeps what it has: "4,x,8" gives just 4.
    // Without this the loop would never advance. Zero and negative counts are skipped, so "0,3"
    // gives 3.
    if (end == p) break;
    if (n > 0) counts.push_back(static_cast<int>(n));
    p = *end == ',' ? end + 1 : end;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const std::vector<int> counts = clientCounts(argc > 2 ? argv[2] : "1,8,64");
  const auto duration = std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  hosttest::TempDir dir;
  const std::string name = hosttest::uniqueName("bench");
  // Declared after `dir`, so the host object is destroyed before the directory it was given.
  hosttest::HostProcess host(hosttest::hostBinary(LUAHELM_PATH), {"run", name}, dir.path(), dir.path());
  const std::string socket = hosttest::socketPath(dir.path(), name);
  if (!host.waitListening(socket)) {
    std::fprintf(stderr, "the host did not start: %s\n", host.stderrText().c_str());
    return 1;
  }
  // The same host process serves each count in turn, and a failed count does not stop the later
  // ones.
  for (int clients : counts) {
    const Figures figures = measure(socket, clients, duration);
    if (figures.perSecond < 0) {
      std::printf("%d client%s: a client failed (no answer within 10 s, or the connection ended)\n", clients,
                  clients == 1 ? "" : "s");
      continue;
    }
    std::printf("%d client%s: %.0f round trips/s, slowest %.1f ms\n", clients, clients == 1 ? "" : "s",
                figures.perSecond, figures.slowestMs);
  }
  return 0;
}
