/*
 * Decides from the declaration behind an identifier's symbol whether the name stands for a
 * non-static field or method; a name without a declaration gives false.
 */
#include "frontend/lower/services/closures/instance_members.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

bool refersToInstanceMember(const parser::Identifier& identifier) {
  using parser::NodeKind;
  const auto symbol = global_annotation::getSymbol(identifier);
  auto* declaration = parser::symbolNode(symbol);
  if (declaration == nullptr) return false;
  // Local variables are declarators too, so the field test has to rule them out.
  if (declaration->nodeKind() == NodeKind::VariableDeclarator) {
    return isFieldDeclarator(declaration) && !isStaticFieldDeclarator(declaration);
  }
  return declaration->nodeKind() == NodeKind::FunctionDeclaration && isNonStaticMethodSymbol(*symbol);
}

}  // namespace kelv::frontend
