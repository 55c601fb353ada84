#pragma once
// Child visits that several passes share, so that each walks a node the same way.
#include "parser/ast/visitor.h"

namespace kelv::common {

// The body of every visit that a visitor leaves empty.
void emptyOperation();

}  // namespace kelv::common

namespace kelv::parser {

// The default visit of a statement list holder: each statement through its slot, in order.
void visitBlockChildren(Visitor& visitor, BlockStatement& node);
void visitBlockChildren(Visitor& visitor, Program& node);
void visitBlockChildren(Visitor& visitor, GlrForkStatement& node);

// The first child, then the second: the parameter, then the body (either may be absent).
void visitCatchClause(Visitor& visitor, CatchClause& node);

}  // namespace kelv::parser
