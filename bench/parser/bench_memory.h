#pragma once
// Heap figures for the parser benchmarks: live bytes as the allocator counts them (chunks
// of arenas included) and the peak resident set of the process.
#include <malloc.h>
#include <sys/resource.h>

#include <cstddef>

namespace kelv::bench {

inline std::size_t heapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

inline std::size_t peakResidentBytes() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

}  // namespace kelv::bench
