/*
 * Peels an expression down to its core and decides by node kind, recursing through member objects
 * and sequence elements until a part refuses or none is left.
 */
#include "frontend/split/split_queries.h"

#include "frontend/type/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

using parser::NodeKind;

bool isSafeToEvaluateTwice(parser::Node* node, const ModifiersResolver& modifiers) {
  // Groups and casts can wrap each other in any order, so both are peeled in one loop: ((T)(a))
  // comes down to a.
  while (node != nullptr) {
    if (node->nodeKind() == NodeKind::GroupExpression) {
      node = static_cast<parser::GroupExpression*>(node)->expression.get();
    } else if (node->nodeKind() == NodeKind::CastExpression) {
      node = static_cast<parser::CastExpression*>(node)->expression.get();
    } else {
      break;
    }
  }
  // Nothing to evaluate, as with an empty group.
  if (node == nullptr) return true;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return !modifiers.isPropertyNode(*node);
    case NodeKind::MemberExpression: {
      auto& member = static_cast<parser::MemberExpression&>(*node);
      // The test for a missing object must precede the dereference below. An indexed access such
      // as a[0] is refused even with a literal index.
      if (member.computed || modifiers.isPropertyMember(member) || !member.object) return false;
      if (global_annotation::getTypeOrNone(*member.object).isExternalOrReturnsExternal()) return false;
      return isSafeToEvaluateTwice(member.object.get(), modifiers);
    }
    case NodeKind::SequenceExpression:
      for (auto& element : static_cast<parser::SequenceExpression&>(*node).expressions) {
        if (!isSafeToEvaluateTwice(element.get(), modifiers)) return false;
      }
      return true;
    case NodeKind::GenericInstantiation:
    case NodeKind::ThisExpression:
    case NodeKind::SuperExpression:
    case NodeKind::NullLiteral:
    case NodeKind::UndefinedLiteral:
    case NodeKind::RegExpLiteral:
    case NodeKind::StringLiteral:
    case NodeKind::CharLiteral:
    case NodeKind::NumericLiteral:
    case NodeKind::BooleanLiteral:
      return true;
    // Calls, assignments and any kind not listed are refused.
    default:
      return false;
  }
}

}  // namespace kelv::frontend
