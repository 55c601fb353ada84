#pragma once
#include "common/pointer_set.h"

namespace kelv::parser {
class Visitor;
struct Node;
struct Program;
}  // namespace kelv::parser

namespace kelv::frontend {

// Hands the outermost type nodes of a program (names, dotted names, arrays, callbacks, instantiations, nullable
// and existent types) to the typer as they are met, in tree order: the pre-pass of the checker types and checks
// them before any expression. One walk finds and types them, while each node is still in cache.
// The statements of outermost function and constructor bodies where the typing stored a provisional type, left
// a type node without a type, or that hold a parameter (whose type only the body's typing gives) are added to
// `statementsToSettle`: the settling of provisional types has something to do there whatever their typing does.
void visitTypeNodes(parser::Program& program, parser::Visitor& typer,
                    common::PointerSet<parser::Node>& statementsToSettle);

}  // namespace kelv::frontend
