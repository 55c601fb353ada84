#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "common/arena.h"
#include "common/large_stack.h"

namespace kelv::common {
namespace {

TEST(Arena, AllocationsAreAlignedDisjointAndSurviveNewChunks) {
  Arena arena;
  std::vector<std::pair<char*, std::size_t>> blocks;
  // Sizes that straddle chunk ends, and one block larger than any chunk.
  for (std::size_t size : {1u, 7u, 24u, 100u, 5000u, 70000u, 3u, 9u << 20, 16u}) {
    auto* block = static_cast<char*>(arena.allocate(size, 16));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    std::memset(block, static_cast<int>(blocks.size()), size);
    blocks.emplace_back(block, size);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto [block, size] = blocks[i];
    EXPECT_EQ(block[0], static_cast<char>(i));
    EXPECT_EQ(block[size - 1], static_cast<char>(i));
  }
  EXPECT_GE(arena.reservedBytes(), std::size_t{9} << 20);
}

// Room reserved is taken in one chunk; what fits in it takes no further chunk, and a reserve
// that already fits takes none at all.
TEST(Arena, ReservedRoomServesLaterAllocations) {
  Arena arena;
  arena.allocate(100);
  const std::size_t before = arena.reservedBytes();
  arena.reserve(std::size_t{3} << 20);
  const std::size_t reserved = arena.reservedBytes();
  EXPECT_GE(reserved - before, std::size_t{3} << 20);
  for (int i = 0; i < 2900; ++i) std::memset(arena.allocate(1000), 1, 1000);  // padded to 1008 each
  arena.reserve(1000);
  EXPECT_EQ(arena.reservedBytes(), reserved);

  Arena fresh;
  fresh.reserve(10);
  EXPECT_GT(fresh.reservedBytes(), 0u);
  const std::size_t first = fresh.reservedBytes();
  fresh.allocate(10, 1);
  EXPECT_EQ(fresh.reservedBytes(), first);
}

// A released block goes to the next allocation of its size alone, newest first; a block of
// another arena, or of a size not kept, is never handed out by this one.
TEST(Arena, ReleasedBlocksServeLaterAllocationsOfTheSameSize) {
  Arena arena;
  void* first = arena.allocate(48, 8);
  void* second = arena.allocate(48, 8);
  void* odd = arena.allocate(44, 4);
  arena.release(first, 48);
  arena.release(second, 48);
  arena.release(odd, 44);
  EXPECT_NE(arena.allocate(40, 8), first);
  EXPECT_NE(arena.allocate(48, 16), second);  // a stronger alignment than words is not promised
  EXPECT_EQ(arena.allocate(48, 8), second);
  EXPECT_EQ(arena.allocate(48, 8), first);
  void* fresh = arena.allocate(48, 8);
  EXPECT_NE(fresh, first);
  EXPECT_NE(fresh, second);
  EXPECT_NE(arena.allocate(44, 4), odd);

  Arena other;
  void* foreign = other.allocate(48, 8);
  arena.release(foreign, 48);
  EXPECT_NE(arena.allocate(48, 8), foreign);
  void* large = arena.allocate(4096, 8);
  arena.release(large, 4096);
  EXPECT_NE(arena.allocate(4096, 8), large);
}

// Release tells the newest chunk apart from older ones: a block of an older chunk is still
// the arena's, while one of another arena, made between them, is not.
TEST(Arena, BlocksOfOlderChunksAreReusedAndForeignOnesAreNot) {
  Arena arena;
  Arena other;
  void* old = arena.allocate(48, 8);
  void* foreign = other.allocate(48, 8);
  for (int i = 0; i < 4; ++i) {
    arena.allocate(std::size_t{256} << 10, 8);  // each beyond the chunk left: a new chunk
    other.allocate(std::size_t{256} << 10, 8);
  }
  arena.release(foreign, 48);
  arena.release(old, 48);
  EXPECT_EQ(arena.allocate(48, 8), old);
  EXPECT_NE(arena.allocate(48, 8), foreign);
}

// Chunks of a huge page and more are told by the pages they cover: a block anywhere in an
// older such chunk, in its first page as in its last, is the arena's, while blocks at the same
// places of another arena's chunks, made between them, are not.
TEST(Arena, BlocksOfOlderLargeChunksAreReusedAndForeignOnesAreNot) {
  Arena arena;
  Arena other;
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  auto* span = static_cast<char*>(arena.allocate(5 * kMiB, 8));  // one chunk of three pages
  auto* foreignSpan = static_cast<char*>(other.allocate(5 * kMiB, 8));
  for (int i = 0; i < 3; ++i) {
    arena.allocate(3 * kMiB, 8);  // beyond what the chunk has left: a newer chunk each
    other.allocate(3 * kMiB, 8);
  }
  std::vector<void*> owned;
  for (std::size_t offset : {std::size_t{0}, 2 * kMiB + 8, 5 * kMiB - 48}) {
    arena.release(foreignSpan + offset, 48);
    arena.release(span + offset, 48);
    owned.push_back(span + offset);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) EXPECT_EQ(arena.allocate(48, 8), *it);
  void* fresh = arena.allocate(48, 8);
  for (std::size_t offset : {std::size_t{0}, 2 * kMiB + 8, 5 * kMiB - 48}) EXPECT_NE(fresh, foreignSpan + offset);
  for (void* block : owned) EXPECT_NE(fresh, block);
}

// Passes key maps by node address: a distinct block given back must never come back as a
// distinct block, while its room is cut for the plain allocations, and what is left of it
// serves its own size.
TEST(Arena, DistinctAddressesNeverRepeatAndTheirRoomServesPlainAllocations) {
  Arena arena;
  std::set<void*> handedOut;
  std::vector<void*> released;
  for (int i = 0; i < 64; ++i) {
    void* block = arena.allocateDistinct(56, 8);
    EXPECT_TRUE(handedOut.insert(block).second);
    if (i % 2 == 0) released.push_back(block);
  }
  for (void* block : released) arena.releaseDistinct(block, 56);
  for (int i = 0; i < 64; ++i) EXPECT_TRUE(handedOut.insert(arena.allocateDistinct(56, 8)).second) << i;

  // The newest given back is cut first: two 24-byte pieces, then 8 bytes are left.
  auto* newest = static_cast<char*>(released.back());
  EXPECT_EQ(arena.allocate(24, 8), newest);
  EXPECT_EQ(arena.allocate(24, 8), newest + 24);
  auto* next = static_cast<char*>(released[released.size() - 2]);
  EXPECT_EQ(arena.allocate(24, 8), next);  // the 8 bytes left do not fit
  EXPECT_EQ(arena.allocate(8, 8), newest + 48);
  // A request larger than a distinct block skips it and leaves it to its own size.
  void* large = arena.allocate(64, 8);
  EXPECT_EQ(std::find(released.begin(), released.end(), large), released.end());
  std::memset(large, 0, 64);

  Arena other;
  void* foreign = other.allocateDistinct(56, 8);
  Arena fresh;
  fresh.releaseDistinct(foreign, 56);
  EXPECT_NE(fresh.allocate(24, 8), foreign);
}

TEST(Arena, CopyKeepsTheBytes) {
  Arena arena;
  const char* copy = arena.copy("type-info-global", 16);
  EXPECT_EQ(std::string(copy, 16), "type-info-global");
}

TEST(ArenaScope, NestsAndRestoresTheCurrentArena) {
  EXPECT_EQ(Arena::currentShared(), nullptr);
  Arena& fallback = Arena::current();
  {
    ArenaScope outer(nullptr);
    ASSERT_NE(outer.arena(), nullptr);
    EXPECT_EQ(&Arena::current(), outer.arena().get());
    {
      auto inner = std::make_shared<Arena>();
      ArenaScope scope(inner);
      EXPECT_EQ(&Arena::current(), inner.get());
      EXPECT_EQ(Arena::currentShared(), inner);
    }
    EXPECT_EQ(&Arena::current(), outer.arena().get());
  }
  EXPECT_EQ(Arena::currentShared(), nullptr);
  EXPECT_EQ(&Arena::current(), &fallback);
}

TEST(Arena, KeepsObjectsUntilItGoes) {
  std::weak_ptr<const int> watched;
  {
    auto arena = std::make_shared<Arena>();
    auto kept = std::make_shared<const int>(7);
    watched = kept;
    arena->keep(std::move(kept));
    EXPECT_FALSE(watched.expired());
  }
  EXPECT_TRUE(watched.expired());
}

TEST(ArenaScope, TheCompileThreadSeesTheCallersArena) {
  ArenaScope scope(nullptr);
  Arena* seen = nullptr;
  runOnLargeStack([&] { seen = &Arena::current(); }, std::size_t{1} << 20);
  EXPECT_EQ(seen, scope.arena().get());
}

}  // namespace
}  // namespace kelv::common
