#pragma once
// What the fuzz target and the corrupted-archive test do with one input: read it, and when
// that succeeds, link and write the result, which must then read back the same. The reader
// that links as it reads must survive the same input.
#include <sstream>
#include <string>

#include <cereal/details/helpers.hpp>

#include "parser/ast/nodes.h"
#include "parser/serial/ast_post_deserialize.h"
#include "parser/serial/ast_serializer.h"

namespace kelv::parser::testing {

inline void readDamagedArchive(const std::string& bytes) {
  auto serializer = createAstSerializer(false);
  try {
    std::istringstream in(bytes, std::ios::binary);
    serializer->deserializeLinked(in);
  } catch (const cereal::Exception&) {
  }
  std::vector<std::unique_ptr<Program>> programs;
  try {
    std::istringstream in(bytes, std::ios::binary);
    programs = serializer->deserialize(in);
  } catch (const cereal::Exception&) {
    return;
  }
  createAstPostDeserialize()->run(programs);
  std::ostringstream out(std::ios::binary);
  serializer->serialize(programs, out);
  std::istringstream again(out.str(), std::ios::binary);
  serializer->deserialize(again);
}

}  // namespace kelv::parser::testing
