#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace kelv::common {

// Records of one class that handles refer to by a 32-bit number (never 0) instead of a pointer:
// a table of the process, in chunks that, once made, stay. Reading a record by its number takes
// no lock; numbers are handed out and taken back under one, and a number let go is given out
// again. Up to 2^NumberBits - 1 records live at once.
template <typename T, unsigned NumberBits, unsigned ChunkBits>
class NumberedSlots {
 public:
  static T& at(std::uint32_t number) {
    return chunks_[number >> ChunkBits].load(std::memory_order_acquire)[number & (kChunkSize - 1)];
  }

  // A record made in place from the arguments, by its new number.
  template <typename... Args>
  static std::uint32_t make(Args&&... args) {
    Numbers& table = numbers();
    std::uint32_t number = 0;
    {
      const std::lock_guard<std::mutex> guard(table.lock);
      if (!table.free.empty()) {
        number = table.free.back();
        table.free.pop_back();
      } else {
        if (table.next >> NumberBits != 0) throw std::bad_alloc();  // every number is live
        number = table.next++;
        std::atomic<T*>& chunk = chunks_[number >> ChunkBits];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
          // Raw room: a record is made in place when its number is given out.
          chunk.store(static_cast<T*>(::operator new(sizeof(T) * kChunkSize)), std::memory_order_release);
        }
      }
    }
    new (&at(number)) T(std::forward<Args>(args)...);
    return number;
  }

  // Ends the record; its number is given out again.
  static void free(std::uint32_t number) {
    at(number).~T();
    Numbers& table = numbers();
    const std::lock_guard<std::mutex> guard(table.lock);
    table.free.push_back(number);
  }

 private:
  static constexpr std::uint32_t kChunkSize = std::uint32_t{1} << ChunkBits;
  static constexpr std::size_t kChunkCount = std::size_t{1} << (NumberBits - ChunkBits);

  struct Numbers {
    std::mutex lock;
    std::vector<std::uint32_t> free;
    std::uint32_t next = 1;  // 0 stands for none
  };
  static Numbers& numbers() {
    // Never destroyed: handles may be let go during the process's exit.
    static Numbers* const table = new Numbers();
    return *table;
  }

  // Zero before any code runs (no dynamic initialization), so handles work at any time.
  inline static std::atomic<T*> chunks_[kChunkCount];
};

}  // namespace kelv::common
