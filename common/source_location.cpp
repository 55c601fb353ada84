#include "common/source_location.h"

#include <mutex>
#include <new>
#include <vector>

#include "common/hashing.h"

namespace kelv::common {

// Every node with a position holds one of these: four coordinates, the path's number and the flag.
static_assert(sizeof(SourceLocation) <= 24, "the location record grew");

namespace detail {

std::atomic<SourcePathHolder*> pathChunks[kPathChunkCount];

namespace {

// Numbers are handed out and taken back under one lock: that happens once per path made from a
// shared pointer, while reading a holder by its number takes none.
struct PathNumbers {
  std::mutex lock;
  std::vector<std::uint32_t> free;
  std::uint32_t next = 1;  // 0 stands for no path
};

PathNumbers& pathNumbers() {
  // Never destroyed: paths may be let go during the process's exit.
  static PathNumbers* const table = new PathNumbers();
  return *table;
}

}  // namespace

std::uint32_t makePathHolder(const std::shared_ptr<std::string>& path) {
  PathNumbers& table = pathNumbers();
  std::uint32_t number = 0;
  {
    const std::lock_guard<std::mutex> guard(table.lock);
    if (!table.free.empty()) {
      number = table.free.back();
      table.free.pop_back();
    } else {
      if (table.next >> kPathNumberBits != 0) throw std::bad_alloc();  // every number is live
      number = table.next++;
      std::atomic<SourcePathHolder*>& chunk = pathChunks[number >> kPathChunkBits];
      if (chunk.load(std::memory_order_relaxed) == nullptr) {
        // Raw room: a holder is made in place when its number is given out.
        chunk.store(static_cast<SourcePathHolder*>(::operator new(sizeof(SourcePathHolder) * kPathChunkSize)),
                    std::memory_order_release);
      }
    }
  }
  new (&pathHolderAt(number)) SourcePathHolder{path};
  return number;
}

void freePathHolder(std::uint32_t number) {
  pathHolderAt(number).~SourcePathHolder();
  PathNumbers& table = pathNumbers();
  const std::lock_guard<std::mutex> guard(table.lock);
  table.free.push_back(number);
}

}  // namespace detail

bool SourceLocation::operator==(const SourceLocation& other) const {
  return startLine == other.startLine && startColumn == other.startColumn && endLine == other.endLine &&
         endColumn == other.endColumn && file.get() == other.file.get();
}

std::uint64_t SourceLocation::hash(const SourceLocation& loc) {
  std::uint64_t s = kHashSeed;
  hashCombine(s, loc.startLine);
  hashCombine(s, loc.startColumn);
  std::uint64_t h = kHashSeed;
  hashCombine(h, s);
  std::uint64_t e = kHashSeed;
  hashCombine(e, loc.endLine);
  hashCombine(e, loc.endColumn);
  hashCombine(h, e);
  // The pointer's bytes, lowest first, so equal paths in different strings hash apart.
  std::uint64_t pointer = reinterpret_cast<std::uintptr_t>(loc.file.get());
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(pointer >> (8 * i));
  hashCombine(h, fnv1a(bytes, sizeof bytes));
  return h;
}

bool SourceLocation::startsBefore(const SourceLocation& a, const SourceLocation& b) {
  return a.startLine < b.startLine || (a.startLine == b.startLine && a.startColumn < b.startColumn);
}

bool SourceLocation::isPositionNotAfter(const SourceLocation& a, const SourceLocation& b) {
  return a.startLine < b.startLine || (a.startLine == b.startLine && a.startColumn <= b.startColumn);
}

const std::shared_ptr<std::string>& SourcePath::none() {
  static const std::shared_ptr<std::string> empty;
  return empty;
}

const SourceLocation& SourceLocation::emptyLocation() {
  static const SourceLocation empty{kUnknown, kUnknown, kUnknown, kUnknown, nullptr, true};
  return empty;
}

}  // namespace kelv::common
