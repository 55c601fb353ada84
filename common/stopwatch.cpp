/*
 * Times work in nanoseconds from construction on and prints each span in the chosen unit. lap()
 * measures from the last lap or total, total() from the start.
 */
#include "common/stopwatch.h"

#include <chrono>
#include <iostream>

namespace kelv::common {

Stopwatch::Stopwatch(Unit u) : unit(u), out(&std::cerr), start(now()), lastLap(start) {}

std::uint64_t Stopwatch::now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void Stopwatch::print(const std::string& label, std::uint64_t from, std::uint64_t to) {
  if (muted) return;
  const double elapsed = static_cast<double>(to - from);
  double value = elapsed / 1e9;
  const char* suffix = "s.";
  if (unit == Milliseconds) {
    // For example, 2500000 ns prints as 2.5ms.
    value = elapsed / 1e6;
    suffix = "ms.";
  } else if (unit == Microseconds) {
    value = elapsed / 1000.0;
    suffix = "us.";
  }
  *out << label << " took: " << value << suffix << std::endl;
}

void Stopwatch::lap(const std::string& label) {
  // Read once, so that laps join without a gap; the time spent printing counts toward the next
  // lap.
  const std::uint64_t t = now();
  print(label, lastLap, t);
  lastLap = t;
}

void Stopwatch::total(const std::string& label) {
  const std::uint64_t t = now();
  print(label, start, t);
  lastLap = t;
}

}  // namespace kelv::common
