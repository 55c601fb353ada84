// Navigation and modifier chains.
#include <type_traits>

#include "common/string_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/operators.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::parser {

namespace {

// The mixin part of the node: every class of the kind table knows statically whether it has
// one and where; kinds outside the table fall back to the cast.
template <typename Mixin>
Mixin* mixinOf(Node* node) {
  if (node == nullptr) return nullptr;
  switch (node->kind) {
#define KELV_MIXIN_CASE(Name, number, Base)                                    \
  case number:                                                               \
    if constexpr (std::is_base_of_v<Mixin, Name>) {                          \
      return static_cast<Mixin*>(static_cast<Name*>(node));                  \
    } else {                                                                 \
      return nullptr;                                                        \
    }
    KELV_NODE_KINDS(KELV_MIXIN_CASE)
#undef KELV_MIXIN_CASE
    default: return dynamic_cast<Mixin*>(node);
  }
}

}  // namespace

Named* asNamed(Node* node) { return mixinOf<Named>(node); }
Symboled* asSymboled(Node* node) { return mixinOf<Symboled>(node); }

Node* findEnclosingDeclaration(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (isDeclarationKind(above->kind)) return above;
  }
  return nullptr;
}

Node* findEnclosingNonExpression(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (!isExpression(above)) return above;
  }
  return nullptr;
}

std::pair<ClassDeclaration*, SymbolPtr> findEnclosingClass(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == NodeKind::ClassDeclaration) {
      auto* klass = static_cast<ClassDeclaration*>(above);
      return {klass, klass->symbol ? klass->symbol->getShared() : nullptr};
    }
  }
  return {nullptr, nullptr};
}

StatementModifier* stripStatementModifiers(StatementModifier* modifier) {
  while (modifier != nullptr && modifier->modified && modifier->modified->kind == NodeKind::StatementModifier)
    modifier = static_cast<StatementModifier*>(modifier->modified.get());
  return modifier;
}

Node* stripParameterModifiers(Node* node) {
  while (node != nullptr && node->kind == NodeKind::ParameterModifier)
    node = static_cast<ParameterModifier*>(node)->modified.get();
  return node;
}

Identifier* baseIdentifierOfMemberChain(Node* node) {
  while (node != nullptr && node->kind == NodeKind::MemberExpression)
    node = static_cast<MemberExpression*>(node)->object.get();
  return dynamic_cast<Identifier*>(node);
}

StatementModifier* parentStatementModifier(Node* node) {
  Node* parent = node ? node->parent : nullptr;
  return parent && parent->kind == NodeKind::StatementModifier ? static_cast<StatementModifier*>(parent) : nullptr;
}

ParameterModifier* parentParameterModifier(Node* node) {
  Node* parent = node ? node->parent : nullptr;
  return parent && parent->kind == NodeKind::ParameterModifier ? static_cast<ParameterModifier*>(parent) : nullptr;
}

StatementModifier* findModifier(Node* node, std::uint32_t modifier) {
  for (auto* above = parentStatementModifier(node); above != nullptr; above = parentStatementModifier(above)) {
    if (above->modifier == modifier) return above;
  }
  return nullptr;
}

StatementModifier* accessModifierNode(Node* node) {
  for (auto* above = parentStatementModifier(node); above != nullptr; above = parentStatementModifier(above)) {
    if (isAccessModifier(above->modifier)) return above;
  }
  return nullptr;
}

bool hasStaticModifier(Node* node) { return findModifier(node, StaticModifier) != nullptr; }
bool hasStaticModifierOfParent(Node* node) { return node && hasStaticModifier(node->parent); }
bool hasStaticModifierOfGrandParent(Node* node) { return node && node->parent && hasStaticModifier(node->parent->parent); }

bool isExpression(const Node* node) { return node && isExpressionKind(node->kind); }
bool isQualifiedName(const std::string& name) { return name.find('.') != std::string::npos; }

}  // namespace kelv::parser

namespace kelv::frontend {

using namespace parser;

Program* getEnclosingProgram(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == NodeKind::Program) return static_cast<Program*>(above);
  }
  return nullptr;
}

Node* stripStatementModifiers(Node* node) {
  while (node != nullptr && node->kind == NodeKind::StatementModifier)
    node = static_cast<StatementModifier*>(node)->modified.get();
  return node;
}

Node* stripGroupExpressions(Node* node) {
  while (node != nullptr && node->kind == NodeKind::GroupExpression)
    node = static_cast<GroupExpression*>(node)->expression.get();
  return node;
}

Node* skipTransparentWrappers(Node* node, std::uint32_t flags) {
  while (node != nullptr) {
    if (node->kind == NodeKind::GroupExpression) {
      node = static_cast<GroupExpression*>(node)->expression.get();
    } else if (node->kind == NodeKind::CallExpression && frontend::phase_flags::isDirectiveCall(*node) &&
               !static_cast<CallExpression*>(node)->arguments.empty()) {
      node = static_cast<CallExpression*>(node)->arguments.back().get();
    } else if ((flags & 1) != 0 && node->kind == NodeKind::CastExpression) {
      node = static_cast<CastExpression*>(node)->expression.get();
    } else if ((flags & 2) != 0 && node->kind == NodeKind::GenericInstantiation) {
      node = static_cast<GenericInstantiation*>(node)->base.get();
    } else {
      break;
    }
  }
  return node;
}

}  // namespace kelv::frontend
