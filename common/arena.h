#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/sanitizer.h"

#if KELV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace kelv::common {

class AtomTable;

// Marks memory given back to an arena as unusable where the address sanitizer runs, so that
// a use after a delete is still reported. Inline: elsewhere it is nothing, on every release.
inline void poisonArenaMemory([[maybe_unused]] void* address, [[maybe_unused]] std::size_t size) {
#if KELV_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(address, size);
#endif
}

// A bump allocator: memory goes back to the system only when the whole arena goes, at once,
// when its last owner lets go. Small blocks given back (release) are handed out again to
// allocations of the same size. Objects told apart by address (allocateDistinct: nodes, which
// passes key maps by) never get an address such an object had before, so that a map entry of
// a deleted one cannot answer for a new one; their room given back (releaseDistinct) serves the
// other allocations, so that a lowering that replaces subtrees puts the new ones' annotations
// in the old nodes' room. Not thread-safe: one compilation, one thread at a time.
class Arena {
 public:
  Arena();
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* allocate(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
    // Sizes and alignments are mostly constants here: the test folds to one of the index.
    if (size % kReuseGrain == 0 && size <= kLargestReused && alignment <= kReuseGrain) {
      if (Released* block = released_[size / kReuseGrain]) return takeReleased(block, size);
      if (spareLeft_ >= size) return takeSpare(size);
      if (distinctReleased_ != nullptr) return takeFromDistinct(size);
    }
    return allocateDistinct(size, alignment);
  }

  // An address no block handed out by this arena had before (see the class comment).
  void* allocateDistinct(std::size_t size, std::size_t alignment = alignof(std::max_align_t)) {
    auto address = reinterpret_cast<std::uintptr_t>(cursor_);
    const std::uintptr_t aligned = (address + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (aligned + size > reinterpret_cast<std::uintptr_t>(limit_)) return allocateInNewChunk(size, alignment);
    cursor_ = reinterpret_cast<char*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
  }

  // Gives back a block allocated from this arena with `size`, its object destroyed, for a later
  // allocation of the same size. A block of another arena, or of a size never reused, only
  // becomes unusable (to the address sanitizer).
  // Inline for the common case, a block of the newest chunk.
  void release(void* address, std::size_t size) noexcept {
    if (size % kReuseGrain == 0 && size <= kLargestReused && size >= sizeof(Released) && owns(address)) {
      keepReleased(address, size);
    }
    poisonArenaMemory(address, size);
  }

  // Gives back a block of allocateDistinct, its object destroyed: its room serves later
  // allocate calls only, cut to their sizes.
  void releaseDistinct(void* address, std::size_t size) noexcept {
    if (size % kReuseGrain == 0 && size >= sizeof(DistinctBlock) && owns(address)) {
      auto* block = static_cast<DistinctBlock*>(address);
      block->next = distinctReleased_;
      block->size = size;
      distinctReleased_ = block;
    }
    poisonArenaMemory(address, size);
  }

  // Makes room for `bytes` more in one chunk now, so that a phase known to fill that much
  // takes one large chunk (huge pages) rather than growing through small ones.
  void reserve(std::size_t bytes);

  // A copy of the bytes, not terminated.
  const char* copy(const char* data, std::size_t size);

  // Bytes taken from the system so far, chunk headers and unused tails included.
  std::size_t reservedBytes() const { return reserved_; }

  // The identifier texts of the compilation, made on first use. Inline: every interning asks.
  AtomTable& atoms() { return atoms_ ? *atoms_ : makeAtoms(); }

  // Keeps an object alive as long as the arena, for what the arena's records point into.
  void keep(std::shared_ptr<const void> object) { kept_.push_back(std::move(object)); }

  // The arena of the current compilation on this thread (see ArenaScope), or the process's
  // fallback arena, which lives until exit, when no compilation is current.
  static Arena& current() {
    Arena* arena = currentAddress;
    return arena != nullptr ? *arena : fallback();
  }
  // The current compilation's arena; null when only the fallback is current.
  static const std::shared_ptr<Arena>& currentShared();
  // Arenas made and not yet destroyed in the process, the fallback included once made.
  static std::size_t liveCount();

 private:
  friend class ArenaScope;
  struct Chunk {
    Chunk* next;
    std::size_t size;
  };
  struct Released {
    Released* next;
  };
  struct DistinctBlock {
    DistinctBlock* next;
    std::size_t size;
  };
  // Released blocks are kept by size in steps of the word: nodes and annotations are words.
  static constexpr std::size_t kReuseGrain = alignof(void*);
  static constexpr std::size_t kLargestReused = 64 * kReuseGrain;

  void* takeReleased(Released* block, std::size_t size) {
#if KELV_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
    released_[size / kReuseGrain] = block->next;
    return block;
  }
  // A piece of the distinct block being cut.
  void* takeSpare(std::size_t size) {
    char* piece = spare_;
#if KELV_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(piece, size);
#endif
    spare_ += size;
    spareLeft_ -= size;
    return piece;
  }
  // Starts cutting the next distinct blocks given back until one has room for `size`.
  void* takeFromDistinct(std::size_t size);
  // Whether a chunk of this arena holds the address: the newest inline, older ones by table.
  bool owns(void* address) const noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto newest = reinterpret_cast<std::uintptr_t>(chunks_);
    if (chunks_ != nullptr && at >= newest && at < newest + chunks_->size) return true;
    return ownsOlder(at);
  }
  void keepReleased(void* address, std::size_t size) noexcept {
    auto* block = static_cast<Released*>(address);
    block->next = released_[size / kReuseGrain];
    released_[size / kReuseGrain] = block;
  }
  // Whether a chunk other than the newest holds the address.
  bool ownsOlder(std::uintptr_t at) const noexcept;
  // Records a new chunk for ownsOlder.
  void indexChunk(std::uintptr_t start, std::size_t size);
  void addHugePage(std::uintptr_t page);
  std::size_t hugePageSlot(std::uintptr_t page) const noexcept;

  void* allocateInNewChunk(std::size_t size, std::size_t alignment);
  AtomTable& makeAtoms();
  static Arena& fallback();

  // The current compilation's arena as a plain address: nodes and annotations ask for it at
  // every allocation, and a trivial thread-local costs a load where the owning pointer costs a call.
  // Defined here with its constant initializer, so that no access goes through a TLS wrapper.
  static inline thread_local Arena* currentAddress = nullptr;

  // Starts a chunk with room for at least `bytes`.
  void takeChunk(std::size_t bytes);

  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  Chunk* chunks_ = nullptr;
  std::size_t reserved_ = 0;
  std::unique_ptr<AtomTable> atoms_;
  std::vector<std::shared_ptr<const void>> kept_;
  // To tell this arena's blocks on release in constant time. Chunks smaller than a huge page
  // are few (each is at least as large as all before it, and none comes once they add up to a
  // huge page): their address ranges, searched in turn.
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> smallChunks_;
  // The larger chunks are aligned to huge pages and made of whole ones: the start of every page
  // they cover, in an open-addressed table (0 is a free slot, no page starts at 0) of a power of
  // two slots, kept at most half full.
  std::vector<std::uintptr_t> hugePages_;
  std::size_t hugePageCount_ = 0;
  unsigned hugePageShift_ = 0;
  Released* released_[kLargestReused / kReuseGrain + 1] = {};
  // Distinct blocks given back and not yet cut, and what is left of the one being cut.
  DistinctBlock* distinctReleased_ = nullptr;
  char* spare_ = nullptr;
  std::size_t spareLeft_ = 0;
};

// Makes an arena current on this thread for its own lifetime (restoring the previous one).
// Given null, it makes a fresh arena.
class ArenaScope {
 public:
  explicit ArenaScope(std::shared_ptr<Arena> arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

  const std::shared_ptr<Arena>& arena() const { return arena_; }

 private:
  std::shared_ptr<Arena> arena_;
  std::shared_ptr<Arena> previous_;
};

}  // namespace kelv::common
