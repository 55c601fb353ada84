#include "parser/ast/modifiers_resolver.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

constexpr std::uint64_t bit(std::uint32_t id) { return std::uint64_t{1} << id; }
constexpr std::uint64_t kAccess = bit(PublicModifier) | bit(ProtectedModifier) | bit(PrivateModifier);

// The ids of the unbroken chain of modifier nodes of one class above the node.
template <typename ModifierNode>
std::uint64_t writtenAbove(const Node& node, NodeKind kind) {
  std::uint64_t written = 0;
  for (const Node* above = node.parent; isKind(above, kind); above = above->parent) {
    const std::uint32_t id = static_cast<const ModifierNode*>(above)->modifier;
    if (id < 64) written |= bit(id);
  }
  return written;
}

std::uint64_t impliedBits(const Node& node, std::uint64_t written) {
  if (node.kind == NodeKind::InterfaceDeclaration) return bit(AbstractModifier);
  if (node.kind != NodeKind::FunctionDeclaration) return 0;
  std::uint64_t implied = 0;
  if (written & (bit(OverrideModifier) | bit(FinalModifier) | bit(AbstractModifier))) implied |= bit(VirtualModifier);
  if (written & bit(FinalModifier)) implied |= bit(OverrideModifier);
  if ((written & bit(AbstractModifier)) == 0 && !static_cast<const parser::FunctionDeclaration&>(node).body) {
    const Node* declaration = node.parent;
    while (declaration && !parser::isDeclarationKind(declaration->kind)) declaration = declaration->parent;
    if (isKind(declaration, NodeKind::InterfaceDeclaration)) implied |= bit(AbstractModifier) | bit(VirtualModifier);
  }
  return implied;
}

std::uint64_t defaultAccess(const Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::FunctionDeclaration:
    case NodeKind::ConstructorDeclaration:
    case NodeKind::ExternalDeclarator:
    case NodeKind::ExternalStatement:
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration:
    case NodeKind::EnumDeclaration:
    case NodeKind::Enumerator:
    case NodeKind::ModuleDeclaration:
      return bit(PublicModifier);
    default:  // variables, fields, parameters and everything else
      return bit(PrivateModifier);
  }
}

bool hasModifiableDeclaration(const symbol_table::Symbol& symbol) {
  const auto* node = static_cast<const Node*>(symbol.node);
  return symbol.kind == symbol_table::Entity && node &&
         (node->kind == NodeKind::FormalParameter || node->kind == NodeKind::FunctionDeclaration ||
          node->kind == NodeKind::VariableDeclarator);
}

// The symbol whose declaration carries the modifiers.
const symbol_table::Symbol* declaringSymbol(const symbol_table::Symbol& symbol) {
  if (symbol.kind == symbol_table::OverloadedKind) {
    auto& set = symbol_table::getOverloadSet(const_cast<symbol_table::Symbol&>(symbol));
    return set.empty() ? nullptr : set.front().get();
  }
  if (symbol.kind == symbol_table::GetterAndSetterKind) {
    return static_cast<const symbol_table::GetterAndSetter&>(symbol).setter.get();
  }
  return &symbol;
}

// Declarations whose modifiers are those of the statement or declaration holding them: a bit
// of their own, 0 for the others.
std::uint8_t forwardingBit(NodeKind kind) {
  switch (kind) {
    case NodeKind::VariableDeclarator:
      return 1;
    case NodeKind::ExternalDeclarator:
      return 2;
    case NodeKind::VariableDeclaration:
      return 4;
    default:
      return 0;
  }
}

// The node whose modifiers a declaration has: a declarator's statement or declaration, an
// external declarator's holder; null when the declaration answers for itself.
const Node* holderOf(const Node& declaration) {
  const Node* parent = declaration.parent;
  switch (declaration.nodeKind()) {
    case NodeKind::VariableDeclarator:
      if (parent && isKind(parent->parent, NodeKind::VariableStatement)) return parent->parent;
      if (isKind(parent, NodeKind::VariableDeclaration)) return parent;
      return nullptr;
    case NodeKind::ExternalDeclarator:
      return parent;
    case NodeKind::VariableDeclaration:
      return isKind(parent, NodeKind::VariableStatement) ? parent : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

Modifiers ModifiersResolver::getModifiers(const Node& declaration) const {
  // A declarator is stored under itself only when it was met without its holder: until one of
  // its kind was, its lookup would always miss (most of the calls come through declarators, and
  // the declarations of loop heads, stored under themselves, would otherwise make all of them look).
  // Nor is a function stored before type checking has finished.
  const Node* node = &declaration;
  for (;;) {
    const std::uint8_t forwarding = forwardingBit(node->nodeKind());
    const bool stored = forwarding != 0 ? (heldForwardingKinds_ & forwarding) != 0
                                        : typeChecked || node->kind != NodeKind::FunctionDeclaration;
    if (stored) {
      // Stored answers never change, so the one last read stands for its entry.
      if (node == lastRead_) return lastReadModifiers_.expand();
      if (const CachedModifiers* cached = cache.find(node)) {
        lastRead_ = node;
        lastReadModifiers_ = *cached;
        return cached->expand();
      }
    }
    const Node* holder = holderOf(*node);
    if (!holder) return resolveAndKeep(*node);
    node = holder;
  }
}

Modifiers ModifiersResolver::resolveAndKeep(const Node& declaration) const {
  const Modifiers result = compute(declaration);
  if ((declaration.kind != NodeKind::FunctionDeclaration || typeChecked) && CachedModifiers::fits(result)) {
    heldForwardingKinds_ |= forwardingBit(declaration.nodeKind());
    cache.emplace(&declaration, CachedModifiers::of(result));
  }
  return result;
}

Modifiers ModifiersResolver::compute(const Node& declaration) const {
  Modifiers modifiers;
  // A declarator reached without its statement or declaration has no written modifiers.
  if (declaration.kind == NodeKind::FormalParameter) {
    modifiers.written = writtenAbove<parser::ParameterModifier>(declaration, NodeKind::ParameterModifier);
  } else if (declaration.kind != NodeKind::VariableDeclarator) {
    modifiers.written = writtenAbove<parser::StatementModifier>(declaration, NodeKind::StatementModifier);
  }
  modifiers.bits = modifiers.written | impliedBits(declaration, modifiers.written);
  if ((modifiers.written & kAccess) == 0) modifiers.bits |= defaultAccess(declaration);
  return modifiers;
}

Modifiers ModifiersResolver::getSymbolModifiers(const symbol_table::Symbol& symbol) const {
  const symbol_table::Symbol* declared = declaringSymbol(symbol);
  if (!declared || !hasModifiableDeclaration(*declared)) return {};
  return getModifiers(*static_cast<const Node*>(declared->node));
}

bool ModifiersResolver::isFinalSymbol(const symbol_table::Symbol& symbol) const {
  return getSymbolModifiers(symbol).has(FinalModifier);
}

namespace {

// Whether a variable or parameter may have modifiers written: a modifier node stands right above
// it or above the declaration and statement that hold it. Asked on every name read, it spares the
// cache lookup for locals and parameters, which carry none.
bool mayHaveWrittenModifiers(const Node& declaration) {
  const Node* holder = &declaration;
  while (holder->parent && (holder->parent->kind == NodeKind::VariableDeclaration ||
                            holder->parent->kind == NodeKind::VariableStatement)) {
    holder = holder->parent;
  }
  return isKind(holder->parent, NodeKind::StatementModifier) || isKind(holder->parent, NodeKind::ParameterModifier);
}

}  // namespace

bool ModifiersResolver::isPropertySymbol(const symbol_table::Symbol& symbol) const {
  if (symbol.kind == symbol_table::GetterAndSetterKind) return true;
  const auto* node = static_cast<const Node*>(symbol.node);
  if (symbol.kind == symbol_table::Entity && node &&
      (node->kind == NodeKind::VariableDeclarator || node->kind == NodeKind::FormalParameter) &&
      !mayHaveWrittenModifiers(*node)) {
    return false;
  }
  return getSymbolModifiers(symbol).has(PropertyModifier);
}

bool ModifiersResolver::isPropertyNode(const Node& node) const {
  const auto& symbol = global_annotation::getSymbol(node);
  return symbol && isPropertySymbol(*symbol);
}

bool ModifiersResolver::isPropertyAccess(const Node& node) const {
  if (node.kind == NodeKind::Identifier) return isPropertyNode(node);
  if (const auto* member = parser::nodeAs<parser::MemberExpression>(&node)) return isPropertyMember(*member);
  return false;
}

bool ModifiersResolver::isPropertyMember(const parser::MemberExpression& member) const {
  return !member.computed && isPropertyNode(member);
}

}  // namespace kelv::frontend
