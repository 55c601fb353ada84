#pragma once
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <vector>

namespace kelv::parser {

struct Program;

// Writes syntax trees to the binary archive that carries the standard library and reads
// them back. Archive problems (short input, unknown path ids, node kinds that cannot stand
// where they are found) throw cereal::Exception.
class IAstSerializer {
 public:
  explicit IAstSerializer(bool verboseFlag) : verbose(verboseFlag) {}
  virtual ~IAstSerializer() = default;

  // Throws for a FunctionDeclarationLink: it points outside the tree and cannot be archived.
  virtual void serialize(const std::vector<std::unique_ptr<Program>>& programs, std::ostream& out) = 0;
  // Reads one archive from the stream's position and leaves the stream just after it.
  // Loaded nodes have no location, no parent, no scope and no annotations.
  virtual std::vector<std::unique_ptr<Program>> deserialize(std::istream& in) = 0;
  // The same, with the parent links that createAstPostDeserialize restores already made.
  virtual std::vector<std::unique_ptr<Program>> deserializeLinked(std::istream& in) = 0;
  // The same over an archive held in memory, read in place; the bytes after the archive are
  // ignored.
  virtual std::vector<std::unique_ptr<Program>> deserializeLinked(const char* data, std::size_t size) = 0;

  // Only read by callers (timing output); the serializer ignores it.
  const bool verbose;
};

std::unique_ptr<IAstSerializer> createAstSerializer(bool verbose);

// deserialize, then parent links restored; the steps' times go to standard error when the
// serializer is verbose.
std::vector<std::unique_ptr<Program>> deserializeWithTimings(IAstSerializer& serializer, std::istream& in);

}  // namespace kelv::parser
