// Resident memory of the real host while clients come and go. Each wave
// connects several clients at once; each sends a few large requests and
// leaves. Prints the host's VmRSS after every few waves. Bounded in waves
// and in time; Unix socket only.
// Usage: host_memory_soak_bench [waves, default 50] [clients per wave, default 8] [max seconds, default 120]
// ($LUAHELM_BIN names another host binary to measure.)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "test_client.h"

namespace {

// About 4 MB on the wire each; the last one makes the host build a large
// document and a large answer.
std::vector<std::string> largeRequests(int client) {
  const std::string text(2'000'000, static_cast<char>('a' + client % 26));
  std::string list = "[";
  for (int i = 0; i < 200'000; ++i) list += i == 0 ? "1" : ",1";
  list += "]";
  return {
      hosttest::request(2, R"({"lib":"string","field":"len","argc":1,"arg1value":")" + text + "\"}"),
      hosttest::request(2, R"({"lib":"string","field":"upper","argc":1,"arg1value":")" + text + "\"}"),
      hosttest::request(3, R"({"lib":"string","field":"x","method":"none","list":)" + list + "}"),
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int waves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const int clients = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
  const double maxSeconds = argc > 3 ? std::atof(argv[3]) : 120.0;
  hosttest::TempDir dir;
  const std::string name = hosttest::uniqueName("soak");
  hosttest::HostProcess host(hosttest::hostBinary(LUAHELM_PATH), {"run", name}, dir.path(), dir.path());
  const std::string socket = hosttest::socketPath(dir.path(), name);
  if (!host.waitListening(socket)) {
    std::fprintf(stderr, "the host did not start: %s\n", host.stderrText().c_str());
    return 1;
  }
  std::vector<std::vector<std::string>> requests;
  for (int c = 0; c < clients; ++c) requests.push_back(largeRequests(c));

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  std::printf("%5s %8s %10s\n", "wave", "seconds", "RSS MiB");
  std::printf("%5d %8.1f %10.1f\n", 0, 0.0, host.residentKib() / 1024.0);
  long peak = 0;
  int failures = 0;
  int wave = 1;
  for (; wave <= waves && elapsed() < maxSeconds; ++wave) {
    std::vector<std::thread> threads;
    std::vector<int> failed(static_cast<std::size_t>(clients), 0);
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        hosttest::Client client;
        if (!client.connect(socket)) {
          failed[static_cast<std::size_t>(c)] = 1;
          return;
        }
        for (const std::string& r : requests[static_cast<std::size_t>(c)])
          if (!client.send(r) || !client.readAnswer(std::chrono::seconds(60))) failed[static_cast<std::size_t>(c)] = 1;
      });
    }
    for (auto& t : threads) t.join();
    for (int f : failed) failures += f;
    const long rss = host.residentKib();
    peak = std::max(peak, rss);
    if (wave % 5 == 0 || wave == waves) std::printf("%5d %8.1f %10.1f\n", wave, elapsed(), rss / 1024.0);
  }
  std::printf("waves run: %d, clients: %d, failed clients: %d, peak RSS: %.1f MiB\n", wave - 1, (wave - 1) * clients,
              failures, peak / 1024.0);
  return failures == 0 ? 0 : 1;
}
