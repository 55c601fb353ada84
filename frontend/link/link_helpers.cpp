/*
 * Answers the linker's questions about names: which child names a declaration, whether a reference
 * stands alone or belongs to a longer name, and whether that longer name resolves from a given
 * symbol. The tests run from cheap to costly, from the atom's dot flag through the parent nodes
 * and the symbol's kind to parser::hasQualifiedTypeName. No state is kept between calls.
 */
#include "frontend/link/link_helpers.h"

#include "parser/ast/nodes.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

// The node stays owned by its declaration. The result can be null for a listed kind too, when its
// name is empty.
parser::Node* getDeclarationNameNode(parser::Node& node) {
  using parser::NodeKind;
  switch (node.nodeKind()) {
    case NodeKind::ClassDeclaration:
      return parser::nodeCast<parser::ClassDeclaration>(node).name.get();
    case NodeKind::InterfaceDeclaration:
      return parser::nodeCast<parser::InterfaceDeclaration>(node).name.get();
    case NodeKind::EnumDeclaration:
      return parser::nodeCast<parser::EnumDeclaration>(node).name.get();
    case NodeKind::Enumerator:
      return parser::nodeCast<parser::Enumerator>(node).name.get();
    case NodeKind::VariableDeclarator:
      return parser::nodeCast<parser::VariableDeclarator>(node).name.get();
    case NodeKind::ExternalDeclarator:
      return parser::nodeCast<parser::ExternalDeclarator>(node).name.get();
    case NodeKind::GenericParameter:
      return parser::nodeCast<parser::GenericParameter>(node).name.get();
    case NodeKind::LabeledStatement:
      return parser::nodeCast<parser::LabeledStatement>(node).label.get();
    case NodeKind::FunctionDeclaration:
      return parser::nodeCast<parser::FunctionDeclaration>(node).name.get();
    case NodeKind::FunctionExpression:
      return parser::nodeCast<parser::FunctionExpression>(node).name.get();
    case NodeKind::ModuleDeclaration:
      return parser::nodeCast<parser::ModuleDeclaration>(node).name.get();
    case NodeKind::FormalParameter:
      return parser::nodeCast<parser::FormalParameter>(node).name.get();
    default:
      return nullptr;
  }
}

bool isWrittenAsOnePart(parser::Named& reference) {
  using parser::NodeKind;
  // The atom records whether it holds a dot: no scan of the text.
  if (reference.name.dotted()) return false;
  const parser::Node& node = reference.node();
  const parser::Node* parent = node.parent;
  // Type arguments wrap the identifier in an instantiation, so the loop climbs past these first:
  // in A<T>.B the node above A's instantiation is the membered type, and A is not the whole name.
  if (node.kind == NodeKind::IdentifierType) {
    while (parent != nullptr && parent->kind == NodeKind::GenericInstantiationType) parent = parent->parent;
    return parent == nullptr || parent->kind != NodeKind::MemberedType;
  }
  const auto* member = parser::nodeAs<parser::MemberExpression>(parent);
  if (!member) return true;
  // In a.b the name has two parts, while in a[b] the brackets hold a computed value and a stands
  // alone.
  return member->computed || !member->property || member->property->kind != NodeKind::Identifier;
}

bool hasQualifiedName(parser::Named& reference, const std::shared_ptr<symbol_table::Symbol>& symbol,
                      std::uint32_t flags) {
  if (!symbol) return false;
  if (isWrittenAsOnePart(reference) || symbol->isExternal()) return true;
  // A variable x in x.y ends in the default branch, and Linker::resolveReference then goes on to
  // search the imports.
  switch (symbol->kind) {
    case symbol_table::ModuleKind:
    case symbol_table::ClassKind:
    case symbol_table::InterfaceKind:
    case symbol_table::EnumKind:
      return parser::hasQualifiedTypeName(reference, symbol, flags);
    default:
      return false;
  }
}

}  // namespace kelv::frontend
