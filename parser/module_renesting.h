#pragma once

namespace kelv::parser {

struct Program;

// Moves a modifier chain written before a dotted module name (public module a.b.c { })
// from the outermost module to the innermost one, the module that holds the written body.
void runPostParseVisitor(Program& program);

}  // namespace kelv::parser
