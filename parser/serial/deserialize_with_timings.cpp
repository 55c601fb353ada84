#include "common/stopwatch.h"
#include "parser/ast/nodes.h"
#include "parser/serial/ast_post_deserialize.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser {

std::vector<std::unique_ptr<Program>> deserializeWithTimings(IAstSerializer& serializer, std::istream& in) {
  common::Stopwatch stopwatch(common::Stopwatch::Milliseconds);
  stopwatch.muted = !serializer.verbose;
  auto programs = serializer.deserialize(in);
  stopwatch.lap("Deserialization");
  createAstPostDeserialize()->run(programs);
  stopwatch.lap("Parent pointers restoring");
  stopwatch.total("Whole deserialization");
  return programs;
}

}  // namespace kelv::parser
