#include "parser/serial/stdlib_loader.h"

#include <cstring>
#include <optional>
#include <istream>
#include <streambuf>
#include <string>

#include "common/arena.h"
#include "parser/build_symbol_table.h"
#include "parser/ast/nodes.h"
#include "parser/serial/ast_serializer.h"
#include "parser/serial/embedded_stdlib.h"

namespace kelv::parser::serial {

namespace {

// Reads the embedded bytes where they are, without a copy into a string stream.
class EmbeddedBytes : public std::streambuf {
 public:
  EmbeddedBytes(const unsigned char* data, std::size_t size) {
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
    setg(begin, begin, begin + size);
  }

 protected:
  // The archive reads a few bytes at a time: copy them straight from the buffer.
  std::streamsize xsgetn(char* target, std::streamsize count) override {
    const std::streamsize available = egptr() - gptr();
    const std::streamsize taken = count < available ? count : available;
    // Flags, kinds and sizes are 1, 4 or 8 bytes: copies of a known size need no call.
    switch (taken) {
      case 1: *target = *gptr(); break;
      case 4: std::memcpy(target, gptr(), 4); break;
      case 8: std::memcpy(target, gptr(), 8); break;
      default: std::memcpy(target, gptr(), static_cast<std::size_t>(taken)); break;
    }
    gbump(static_cast<int>(taken));
    return taken;
  }
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    const off_type base = direction == std::ios_base::beg   ? 0
                          : direction == std::ios_base::cur ? gptr() - eback()
                                                            : egptr() - eback();
    return seekpos(pos_type(base + offset), which);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    const off_type target = off_type(position);
    if ((which & std::ios_base::in) == 0 || target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return position;
  }
};

}  // namespace

bool hasEmbeddedStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  return true;
#else
  return false;
#endif
}

frontend::Programs loadStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  // Outside a compilation the library's programs share an arena of their own.
  std::optional<common::ArenaScope> ownArena;
  if (!common::Arena::currentShared()) ownArena.emplace(nullptr);
  EmbeddedBytes bytes(kEmbeddedStdlibArchive, kEmbeddedStdlibArchiveSize);
  std::istream stream(&bytes);
  frontend::Programs programs;
  {
    auto serializer = createAstSerializer(false);
    programs = deserializeWithTimings(*serializer, stream);
  }
  // The same building the parse entry gives every user file.
  for (const auto& program : programs) buildSymbolTable(*program);
  return programs;
#else
  return {};
#endif
}

}  // namespace kelv::parser::serial
