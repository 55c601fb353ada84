#pragma once
#include <memory>

namespace kelv::parser {
struct Node;
struct Expression;
}  // namespace kelv::parser

namespace kelv::frontend {

// The owning pointer through which `parent` holds `child` as an expression, or null (when
// `child` is no direct expression child of `parent`). A walk that rewrites a node only now
// and then finds the node's slot this way instead of tracking the slot of every child.
std::unique_ptr<parser::Expression>* findExpressionSlot(parser::Node& parent, const parser::Node& child);

}  // namespace kelv::frontend
