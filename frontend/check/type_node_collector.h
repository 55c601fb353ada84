#pragma once
#include <vector>

namespace kelv::parser {
struct Node;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

// The outermost type nodes of a program (names, dotted names, arrays, callbacks, instantiations, nullable and
// existent types), in tree order: the pre-pass of the checker types and checks them before any expression.
std::vector<parser::Node*> collectTypeNodes(parser::Program& program);

}  // namespace kelv::frontend
