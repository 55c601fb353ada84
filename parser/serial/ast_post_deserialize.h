#pragma once
#include <memory>
#include <vector>

namespace kelv::parser {

struct Program;

// Gives freshly loaded trees the parent links that the node factories give parsed trees.
class IAstPostDeserialize {
 public:
  virtual ~IAstPostDeserialize() = default;
  // Absent entries are skipped.
  virtual void run(std::vector<std::unique_ptr<Program>>& programs) = 0;
};

std::unique_ptr<IAstPostDeserialize> createAstPostDeserialize();

}  // namespace kelv::parser
