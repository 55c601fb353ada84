#pragma once
#include <memory>
#include <vector>

namespace kelv::parser {
struct Node;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

// The compilation's syntax trees: user programs first, then the library programs.
using Programs = std::vector<std::unique_ptr<parser::Program>>;

}  // namespace kelv::frontend
