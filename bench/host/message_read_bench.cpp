// Time to split one frame's named values, for frames of 10,000 to 160,000
// distinct names: each doubling should double the time. Usage:
// host_message_read_bench [rounds per figure, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_client.h"
#include "wire/message.h"

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  for (int names : {10000, 20000, 40000, 80000, 160000}) {
    std::string data;
    for (int i = 0; i < names; ++i) data += hosttest::intValue("name" + std::to_string(i), i);
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const auto message = luahelm::wire::Message::fromWire("", data);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (message.fieldCount() != static_cast<std::size_t>(names)) return 1;
      best = std::min(best, s);
    }
    std::printf("%6d names (%7zu bytes): %8.2f ms, %6.1f ns per name\n", names, data.size(), best * 1e3,
                best * 1e9 / names);
  }
  return 0;
}
