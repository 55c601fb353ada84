/*
 * Gathers the names a subtree uses and declares, following dotted accesses through their object
 * only and recording each declarator after its children.
 */
#include "frontend/forks/identifier_collector.h"

namespace kelv::frontend {

void IdentifierCollector::visit(parser::MemberExpression& node) {
  if (node.computed) {
    visitChildren(node);
  } else {
    visitChildExpression(node.object);
  }
}

void IdentifierCollector::visit(parser::VariableDeclarator& node) {
  visitChildren(node);
  declarators.push_back({node.getSymbol().get(), node.name ? std::string(node.name->name) : std::string()});
}

}  // namespace kelv::frontend
