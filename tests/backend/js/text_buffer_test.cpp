#include "backend/js/text_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace kelv::backend::js {
namespace {

// Bytes that tell their own offset, so that a lost or shifted part shows.
char byteAt(std::size_t offset) { return static_cast<char>('a' + (offset * 7 + offset / 4096) % 26); }

// Written as the generator writes, growing by doubling from a small start, then taken: the
// text must come out whole however many times the mapping moved, and whatever the parts given
// back while copying (a text of several copy steps, one of exactly two, and short ones).
TEST(TextBuffer, TakesWhatWasWrittenAcrossGrowthAndCopySteps) {
  const std::size_t sizes[] = {0, 1, 4095, 4097, std::size_t{512} << 10, std::size_t{4} << 20, (std::size_t{5} << 20) + 123};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE(size);
    TextBuffer buffer;
    std::size_t written = 0;
    while (written < size) {
      const std::size_t piece = std::min<std::size_t>(1000, size - written);
      if (piece > buffer.capacity() - written) buffer.reserve(std::max(buffer.capacity() * 2, written + piece));
      for (std::size_t i = 0; i < piece; ++i) buffer.data()[written + i] = byteAt(written + i);
      written += piece;
    }
    const std::string text = buffer.take(written);
    ASSERT_EQ(text.size(), size);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += text[i] != byteAt(i);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(buffer.capacity(), 0u);  // empty after the take, and usable again
    buffer.reserve(10);
    std::memcpy(buffer.data(), "again", 5);
    EXPECT_EQ(buffer.take(5), "again");
  }
}

}  // namespace
}  // namespace kelv::backend::js
