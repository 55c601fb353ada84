#include "symbol_table/scope_handle.h"

#include <mutex>
#include <new>
#include <vector>

namespace kelv::symbol_table {

namespace detail {

std::atomic<ScopeAnchor*> anchorChunks[kAnchorChunkCount];

namespace {

// Numbers are handed out and taken back under one lock: that happens once per scope, while
// reading an anchor by its number takes none.
struct AnchorNumbers {
  std::mutex lock;
  std::vector<std::uint32_t> free;
  std::uint32_t next = 1;  // 0 stands for no scope
};

AnchorNumbers& numbers() {
  // Never destroyed: handles may be let go during the process's exit.
  static AnchorNumbers* const table = new AnchorNumbers();
  return *table;
}

}  // namespace

std::uint32_t makeAnchor(const std::shared_ptr<Scope>& scope) {
  AnchorNumbers& table = numbers();
  std::uint32_t number = 0;
  {
    const std::lock_guard<std::mutex> guard(table.lock);
    if (!table.free.empty()) {
      number = table.free.back();
      table.free.pop_back();
    } else {
      if (table.next >> kAnchorNumberBits != 0) throw std::bad_alloc();  // every number is live
      number = table.next++;
      std::atomic<ScopeAnchor*>& chunk = anchorChunks[number >> kAnchorChunkBits];
      if (chunk.load(std::memory_order_relaxed) == nullptr) {
        // Raw room: an anchor is made in place when its number is given out.
        chunk.store(static_cast<ScopeAnchor*>(::operator new(sizeof(ScopeAnchor) * kAnchorChunkSize)),
                    std::memory_order_release);
      }
    }
  }
  new (&anchorAt(number)) ScopeAnchor(scope);
  return number;
}

void freeAnchor(std::uint32_t number) {
  anchorAt(number).~ScopeAnchor();
  AnchorNumbers& table = numbers();
  const std::lock_guard<std::mutex> guard(table.lock);
  table.free.push_back(number);
}

}  // namespace detail

}  // namespace kelv::symbol_table
