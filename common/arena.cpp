#include "common/arena.h"

#include "common/atom.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
  indexChunk(reinterpret_cast<std::uintptr_t>(chunk), chunkSize);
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

void Arena::indexChunk(std::uintptr_t start, std::size_t size) {
  if (size < kHugePageBytes) {
    smallChunks_.emplace_back(start, start + size);
    return;
  }
  // allocateChunk aligns these and takeChunk rounds their sizes up to whole pages.
  for (std::uintptr_t page = start; page < start + size; page += kHugePageBytes) addHugePage(page);
}

void Arena::addHugePage(std::uintptr_t page) {
  const auto place = [this](std::uintptr_t start) {
    std::size_t slot = hugePageSlot(start);
    while (hugePages_[slot] != 0) slot = (slot + 1) & (hugePages_.size() - 1);
    hugePages_[slot] = start;
  };
  if ((hugePageCount_ + 1) * 2 > hugePages_.size()) {
    std::vector<std::uintptr_t> old(std::max<std::size_t>(8, hugePages_.size() * 2), 0);
    old.swap(hugePages_);
    hugePageShift_ = 64 - static_cast<unsigned>(__builtin_ctzll(hugePages_.size()));
    for (std::uintptr_t kept : old) {
      if (kept != 0) place(kept);
    }
  }
  place(page);
  ++hugePageCount_;
}

std::size_t Arena::hugePageSlot(std::uintptr_t page) const noexcept {
  // Fibonacci hashing of the page number: consecutive pages land far apart.
  return static_cast<std::size_t>((static_cast<std::uint64_t>(page / kHugePageBytes) * 0x9E3779B97F4A7C15ull) >> hugePageShift_);
}

bool Arena::ownsOlder(std::uintptr_t at) const noexcept {
  const std::uintptr_t page = at & ~std::uintptr_t{kHugePageBytes - 1};
  if (page != 0 && !hugePages_.empty()) {
    for (std::size_t slot = hugePageSlot(page); hugePages_[slot] != 0; slot = (slot + 1) & (hugePages_.size() - 1)) {
      if (hugePages_[slot] == page) return true;
    }
  }
  for (const auto& [start, end] : smallChunks_) {
    if (at >= start && at < end) return true;
  }
  return false;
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
