#pragma once
#include <cstdint>
#include <ostream>
#include <string>

namespace kelv::common {

// Prints lap and total times to standard error; reads a monotonic clock.
class Stopwatch {
 public:
  enum Unit : std::uint32_t { Seconds = 0, Milliseconds = 1, Microseconds = 2 };

  explicit Stopwatch(Unit unit);
  void print(const std::string& label, std::uint64_t from, std::uint64_t to);
  void lap(const std::string& label);
  void total(const std::string& label);

  static std::uint64_t now();

  Unit unit;
  std::ostream* out;
  std::uint64_t start;
  std::uint64_t lastLap;
  bool muted = false;
};

}  // namespace kelv::common
