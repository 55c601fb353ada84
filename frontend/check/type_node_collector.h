#pragma once

namespace kelv::parser {
class Visitor;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

// Hands the outermost type nodes of a program (names, dotted names, arrays, callbacks, instantiations, nullable
// and existent types) to the typer as they are met, in tree order: the pre-pass of the checker types and checks
// them before any expression. One walk finds and types them, while each node is still in cache.
void visitTypeNodes(parser::Program& program, parser::Visitor& typer);

}  // namespace kelv::frontend
