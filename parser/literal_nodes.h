#pragma once
#include "parser/ast/node_creator.h"
#include "parser/token.h"

namespace kelv::parser {

// The literal node of a literal token (null for any other token); no location yet.
Owned<Expression> createLiteralFromToken(const NodeCreator& creator, const Token& token);
Owned<RegExpLiteral> createRegExpLiteralFromToken(const NodeCreator& creator, const RegExpToken& token);

}  // namespace kelv::parser
