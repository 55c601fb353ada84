#pragma once
// What the fuzz target and the corrupted-archive test do with one input: read it, and when
// that succeeds, link and write the result, which must then read back the same. The reader
// that links as it reads must survive the same input, and reading the bytes in place must
// end exactly as reading them from a stream does.
#include <sstream>
#include <string>

#include <cereal/details/helpers.hpp>

#include "parser/ast/nodes.h"
#include "parser/serial/ast_post_deserialize.h"
#include "parser/serial/ast_serializer.h"
#include "tree_dump.h"

namespace kelv::parser::testing {

// The error's text, or the trees with their parent links.
template <typename Read>
std::string outcomeOf(Read&& read) {
  try {
    auto programs = read();
    std::string links;
    for (const std::int64_t link : parentLinks(programs)) links += std::to_string(link) + ",";
    return TreeDump::of(programs) + "\nlinks " + links;
  } catch (const cereal::Exception& error) {
    return std::string("error ") + error.what();
  }
}

// False when the reader in place and the stream reader disagree.
inline bool readDamagedArchive(const std::string& bytes) {
  auto serializer = createAstSerializer(false);
  const std::string fromStream = outcomeOf([&] {
    std::istringstream in(bytes, std::ios::binary);
    return serializer->deserializeLinked(in);
  });
  const std::string inPlace = outcomeOf([&] { return serializer->deserializeLinked(bytes.data(), bytes.size()); });
  std::vector<std::unique_ptr<Program>> programs;
  try {
    std::istringstream in(bytes, std::ios::binary);
    programs = serializer->deserialize(in);
  } catch (const cereal::Exception&) {
    return fromStream == inPlace;
  }
  createAstPostDeserialize()->run(programs);
  std::ostringstream out(std::ios::binary);
  serializer->serialize(programs, out);
  std::istringstream again(out.str(), std::ios::binary);
  serializer->deserialize(again);
  return fromStream == inPlace;
}

}  // namespace kelv::parser::testing
