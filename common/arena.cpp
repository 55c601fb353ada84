#include "common/arena.h"

#include "common/atom.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include <sys/mman.h>

#include "common/sanitizer.h"

#if KELV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace kelv::common {

namespace {

constexpr std::size_t kFirstChunkBytes = std::size_t{64} << 10;
constexpr std::size_t kLargestChunkBytes = std::size_t{4} << 20;
// Chunks of this size and more are aligned to it and asked to be backed by huge pages: a
// large compilation then takes a page fault per 2 MiB of nodes rather than per 4 KiB.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void* allocateChunk(std::size_t size) {
  if (size < kHugePageBytes) return std::malloc(size);
  void* chunk = std::aligned_alloc(kHugePageBytes, size);
#ifdef MADV_HUGEPAGE
  if (chunk != nullptr) madvise(chunk, size, MADV_HUGEPAGE);
#endif
  return chunk;
}

thread_local std::shared_ptr<Arena> currentArena;

// Arenas may be made on several threads (a server compiles on its own).
std::atomic<std::size_t> liveArenas{0};

Arena& fallbackArena() {
  // Deliberately never destroyed: what is allocated without a compilation stays reachable.
  static Arena* const fallback = new Arena();
  return *fallback;
}

}  // namespace

Arena::Arena() { liveArenas.fetch_add(1, std::memory_order_relaxed); }

Arena::~Arena() {
  liveArenas.fetch_sub(1, std::memory_order_relaxed);
  atoms_.reset();
  kept_.clear();
  while (chunks_ != nullptr) {
    Chunk* next = chunks_->next;
#if KELV_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(chunks_, chunks_->size);
#endif
    std::free(chunks_);
    chunks_ = next;
  }
}

void* Arena::allocateInNewChunk(std::size_t size, std::size_t alignment) {
  takeChunk(size + alignment);
  return allocate(size, alignment);
}

void Arena::reserve(std::size_t bytes) {
  if (cursor_ != nullptr && static_cast<std::size_t>(limit_ - cursor_) >= bytes) return;
  takeChunk(bytes);
}

void Arena::takeChunk(std::size_t bytes) {
  // Chunks grow with the arena so that large compilations take few of them.
  const std::size_t grown = std::min(kLargestChunkBytes, std::max(kFirstChunkBytes, reserved_));
  std::size_t chunkSize = std::max(grown, sizeof(Chunk) + bytes);
  if (chunkSize >= kHugePageBytes) chunkSize = (chunkSize + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  auto* chunk = static_cast<Chunk*>(allocateChunk(chunkSize));
  if (chunk == nullptr) throw std::bad_alloc();
  chunk->next = chunks_;
  chunk->size = chunkSize;
  chunks_ = chunk;
  reserved_ += chunkSize;
  const auto start = reinterpret_cast<std::uintptr_t>(chunk);
  const std::pair<std::uintptr_t, std::uintptr_t> range{start, start + chunkSize};
  chunkRanges_.insert(std::upper_bound(chunkRanges_.begin(), chunkRanges_.end(), range), range);
  cursor_ = reinterpret_cast<char*>(chunk) + sizeof(Chunk);
  limit_ = reinterpret_cast<char*>(chunk) + chunkSize;
}

void* Arena::takeFromDistinct(std::size_t size) {
  while (distinctReleased_ != nullptr) {
    // What is left of the block cut so far serves allocations of its own size.
    if (spareLeft_ >= sizeof(Released) && spareLeft_ <= kLargestReused) {
#if KELV_ADDRESS_SANITIZER
      ASAN_UNPOISON_MEMORY_REGION(spare_, spareLeft_);
#endif
      keepReleased(spare_, spareLeft_);
      poisonArenaMemory(spare_, spareLeft_);
    }
    DistinctBlock* block = distinctReleased_;
#if KELV_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(DistinctBlock));
#endif
    distinctReleased_ = block->next;
    spare_ = reinterpret_cast<char*>(block);
    spareLeft_ = block->size;
    poisonArenaMemory(block, sizeof(DistinctBlock));
    if (spareLeft_ >= size) return takeSpare(size);
  }
  return allocateDistinct(size, kReuseGrain);
}

bool Arena::ownsOlder(std::uintptr_t at) const noexcept {
  if (chunkRanges_.empty()) return false;
  auto after = std::upper_bound(chunkRanges_.begin(), chunkRanges_.end(), std::make_pair(at, UINTPTR_MAX));
  return after != chunkRanges_.begin() && at < std::prev(after)->second;
}

const char* Arena::copy(const char* data, std::size_t size) {
  auto* target = static_cast<char*>(allocate(size, 1));
  if (size != 0) std::memcpy(target, data, size);
  return target;
}

AtomTable& Arena::makeAtoms() {
  atoms_ = std::make_unique<AtomTable>();
  return *atoms_;
}

Arena& Arena::fallback() { return fallbackArena(); }

const std::shared_ptr<Arena>& Arena::currentShared() { return currentArena; }

std::size_t Arena::liveCount() { return liveArenas.load(std::memory_order_relaxed); }

ArenaScope::ArenaScope(std::shared_ptr<Arena> arena)
    : arena_(arena ? std::move(arena) : std::make_shared<Arena>()), previous_(std::move(currentArena)) {
  currentArena = arena_;
  Arena::currentAddress = arena_.get();
}

ArenaScope::~ArenaScope() {
  currentArena = std::move(previous_);
  Arena::currentAddress = currentArena.get();
}

}  // namespace kelv::common
