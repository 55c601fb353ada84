#include "common/stopwatch.h"
#include "parser/ast/nodes.h"
#include "parser/serial/ast_post_deserialize.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser {

std::vector<std::unique_ptr<Program>> deserializeWithTimings(IAstSerializer& serializer, std::istream& in) {
  // Only a verbose run times the two steps apart; otherwise the reader links as it reads.
  if (!serializer.verbose) return serializer.deserializeLinked(in);
  common::Stopwatch stopwatch(common::Stopwatch::Milliseconds);
  auto programs = serializer.deserialize(in);
  stopwatch.lap("Deserialization");
  createAstPostDeserialize()->run(programs);
  stopwatch.lap("Parent pointers restoring");
  stopwatch.total("Whole deserialization");
  return programs;
}

}  // namespace kelv::parser
