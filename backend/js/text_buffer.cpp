#include "backend/js/text_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace kelv::backend::js {

namespace {

constexpr std::size_t kPageBytes = 4096;
// Regions of this size and more ask for huge pages, as the compiler's other large blocks do:
// the text is touched once, fresh.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// What is copied out before its pages go back: small, so that the copy and the text overlap by
// little however long the text.
constexpr std::size_t kTakeStep = std::size_t{256} << 10;

std::size_t wholePages(std::size_t bytes) { return (bytes + kPageBytes - 1) / kPageBytes * kPageBytes; }

void askHugePages([[maybe_unused]] void* region, [[maybe_unused]] std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePageBytes) madvise(region, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace

TextBuffer::~TextBuffer() { release(); }

void TextBuffer::release() {
  if (data_ != nullptr) munmap(data_, capacity_);
  data_ = nullptr;
  capacity_ = 0;
}

void TextBuffer::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  const std::size_t size = wholePages(bytes);
  void* region = data_ == nullptr ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : mremap(data_, capacity_, size, MREMAP_MAYMOVE);
  if (region == MAP_FAILED) throw std::bad_alloc();  // the old mapping, if any, is as it was
  data_ = static_cast<char*>(region);
  capacity_ = size;
  askHugePages(data_, capacity_);
}

std::string TextBuffer::take(std::size_t size) {
  std::string text;
  text.reserve(size);
  for (std::size_t from = 0; from < size; from += kTakeStep) {
    const std::size_t count = std::min(kTakeStep, size - from);
    text.append(data_ + from, count);
    // A whole step is whole pages, from a page boundary: copied, its memory goes back now.
    if (count == kTakeStep) madvise(data_ + from, count, MADV_DONTNEED);
  }
  release();
  return text;
}

}  // namespace kelv::backend::js
