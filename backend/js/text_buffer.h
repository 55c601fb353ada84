#pragma once
// The generated text while it is written: a private mapping grown in place (mremap), so that
// growing copies nothing and room not written yet takes no memory. It is handed out as a
// string, each part given back to the system once copied, so that the text never costs much
// more than its own size, even at the end.
#include <cstddef>
#include <string>

namespace kelv::backend::js {

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t capacity() const { return capacity_; }

  // Room for at least `bytes` in all, the bytes written so far kept. Throws std::bad_alloc.
  void reserve(std::size_t bytes);
  // The first `size` bytes as a string; the buffer is then empty.
  std::string take(std::size_t size);

 private:
  void release();

  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

}  // namespace kelv::backend::js
