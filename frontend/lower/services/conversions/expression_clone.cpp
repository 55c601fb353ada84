/*
 * Clones a node and hands the copy over as an expression, or frees it when it is none.
 */
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

std::unique_ptr<parser::Expression> dynamicCastExpression(const parser::Node& node) {
  std::unique_ptr<parser::Node> copy = node.clone();
  if (auto* expression = dynamic_cast<parser::Expression*>(copy.get())) {
    // Ownership leaves copy before the new pointer takes it, so the node has one owner.
    copy.release();
    return std::unique_ptr<parser::Expression>(expression);
  }
  return nullptr;
}

}  // namespace kelv::frontend
