#pragma once
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace kelv::parser {

struct Program;

// The names (atom fields) of an archive in the order the reader meets them: each distinct
// name once, in order of first use, and for every name read its number in that list.
struct ArchiveNames {
  std::vector<std::string> distinct;
  std::vector<std::uint32_t> order;
};

// The same laid out in memory, as the build step embeds it next to the library's archive:
// `ends[i]` is where name i ends in `text` (it starts where name i - 1 ends).
struct ArchiveNameTable {
  const char* text = nullptr;
  const std::uint32_t* ends = nullptr;
  std::size_t count = 0;
  const std::uint16_t* order = nullptr;
  std::size_t orderSize = 0;
};

// The storage of such a table.
struct ArchiveNameLayout {
  std::string text;
  std::vector<std::uint32_t> ends;
  std::vector<std::uint16_t> order;
  ArchiveNameTable table() const;
};

// Throws std::length_error for more distinct names than 16 bits can number.
ArchiveNameLayout layOutNames(const ArchiveNames& names);

// Writes syntax trees to the binary archive that carries the standard library and reads
// them back. Archive problems (short input, unknown path ids, node kinds that cannot stand
// where they are found) throw cereal::Exception.
class IAstSerializer {
 public:
  explicit IAstSerializer(bool verboseFlag) : verbose(verboseFlag) {}
  virtual ~IAstSerializer() = default;

  // Throws for a FunctionDeclarationLink: it points outside the tree and cannot be archived.
  virtual void serialize(const std::vector<std::unique_ptr<Program>>& programs, std::ostream& out) = 0;
  // The same, also giving the archive's names.
  virtual void serialize(const std::vector<std::unique_ptr<Program>>& programs, std::ostream& out,
                         ArchiveNames& names) = 0;
  // Reads one archive from the stream's position and leaves the stream just after it.
  // Loaded nodes have no location, no parent, no scope and no annotations.
  virtual std::vector<std::unique_ptr<Program>> deserialize(std::istream& in) = 0;
  // The same, with the parent links that createAstPostDeserialize restores already made.
  virtual std::vector<std::unique_ptr<Program>> deserializeLinked(std::istream& in) = 0;
  // The same over an archive held in memory, read in place; the bytes after the archive are
  // ignored.
  virtual std::vector<std::unique_ptr<Program>> deserializeLinked(const char* data, std::size_t size) = 0;
  // The same, taking each name from the table instead of interning it from the bytes: every
  // distinct name is interned once. A name the table gives wrongly is read from the bytes, as
  // is every later one, so the trees never depend on the table.
  virtual std::vector<std::unique_ptr<Program>> deserializeLinked(const char* data, std::size_t size,
                                                                  const ArchiveNameTable& names) = 0;

  // Only read by callers (timing output); the serializer ignores it.
  const bool verbose;
};

std::unique_ptr<IAstSerializer> createAstSerializer(bool verbose);

// deserialize, then parent links restored; the steps' times go to standard error when the
// serializer is verbose.
std::vector<std::unique_ptr<Program>> deserializeWithTimings(IAstSerializer& serializer, std::istream& in);

}  // namespace kelv::parser
