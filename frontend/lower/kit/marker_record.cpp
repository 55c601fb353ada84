/*
 * Climbs the parent links of a node and records the enclosing declarations, which can then be
 * looked up by address.
 */
#include "frontend/lower/kit/marker_record.h"

#include "parser/ast/nodes.h"

namespace kelv::frontend {
namespace {

using parser::Node;
using parser::NodeKind;

bool holdsStatements(const Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::Program:
    case NodeKind::ModuleDeclaration:
    case NodeKind::ClassDeclaration:
    case NodeKind::FunctionDeclaration:
    case NodeKind::ConstructorDeclaration:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The climb begins at the parent, so the start node is not recorded even when it is itself a
// function.
void MarkedDeclarations::addHoldersOf(const Node& start) {
  for (const Node* node = start.parent; node != nullptr; node = node->parent) {
    // The holders above one already recorded are recorded too.
    if (holdsStatements(*node) && !holders_.insert(node)) return;
  }
}

}  // namespace kelv::frontend
