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
  // Once the kind is known the concrete class is known too, so the case casts down to it first and
  // then across to the mixin, which lets the compiler adjust the pointer for a mixin that is not
  // the first base. A class without the mixin gives null with no run-time type lookup.
  switch (node->kind) {
#define KELV_MIXIN_CASE(Name, number, Base)                 \
  case number:                                              \
    if constexpr (std::is_base_of_v<Mixin, Name>) {         \
      return static_cast<Mixin*>(static_cast<Name*>(node)); \
    } else {                                                \
      return nullptr;                                       \
    }
    KELV_NODE_KINDS(KELV_MIXIN_CASE)
#undef KELV_MIXIN_CASE
    default:
      return dynamic_cast<Mixin*>(node);
  }
}

}  // namespace

Named* asNamed(Node* node) { return mixinOf<Named>(node); }
Symboled* asSymboled(Node* node) { return mixinOf<Symboled>(node); }

// The climb starts at the parent, so a declaration does not find itself: given a nested class, the
// result is the outer one. isMemberSymbolOf depends on this.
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

// The two halves can differ: a class whose symbol is not set yet comes back with a null symbol, so
// test the half you use.
std::pair<ClassDeclaration*, SymbolPtr> findEnclosingClass(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (auto* klass = nodeAs<ClassDeclaration>(above)) {
      return {klass, klass->symbol ? klass->symbol->getShared() : nullptr};
    }
  }
  return {nullptr, nullptr};
}

// Stops at the innermost modifier and returns that modifier, not what it wraps. For a field under
// static(public(field)) this gives public, while the overload taking a Node gives the field.
StatementModifier* stripStatementModifiers(StatementModifier* modifier) {
  while (modifier != nullptr && modifier->modified && modifier->modified->kind == NodeKind::StatementModifier)
    modifier = static_cast<StatementModifier*>(modifier->modified.get());
  return modifier;
}

Node* stripParameterModifiers(Node* node) {
  while (auto* parameterModifier = nodeAs<ParameterModifier>(node)) node = parameterModifier->modified.get();
  return node;
}

// In a.b.c the outer member expression holds a.b as its object, so following the objects leads to
// a. A chain rooted in something else, such as a call, gives null.
Identifier* baseIdentifierOfMemberChain(Node* node) {
  while (auto* member = nodeAs<MemberExpression>(node)) node = member->object.get();
  return dynamic_cast<Identifier*>(node);
}

StatementModifier* parentStatementModifier(Node* node) {
  Node* parent = node ? node->parent : nullptr;
  return nodeAs<StatementModifier>(parent);
}

ParameterModifier* parentParameterModifier(Node* node) {
  Node* parent = node ? node->parent : nullptr;
  return nodeAs<ParameterModifier>(parent);
}

// Modifiers wrap their declaration and each other, so the ones written on a node form an unbroken
// run of parents. The first other parent ends the search, which keeps the modifiers of an
// enclosing class from being taken for those of its member.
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
// Serves declarators: the modifiers of a field wrap its VariableStatement, two levels above the
// declarator, so asking about the declarator itself would find none.
bool hasStaticModifierOfGrandParent(Node* node) {
  return node && node->parent && hasStaticModifier(node->parent->parent);
}

bool isExpression(const Node* node) { return node && isExpressionKind(node->kind); }
bool isQualifiedName(const std::string& name) { return name.find('.') != std::string::npos; }

}  // namespace kelv::parser

namespace kelv::frontend {

using namespace parser;

Program* getEnclosingProgram(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (auto* program = nodeAs<Program>(above)) return program;
  }
  return nullptr;
}

Node* stripStatementModifiers(Node* node) {
  while (auto* statementModifier = nodeAs<StatementModifier>(node)) node = statementModifier->modified.get();
  return node;
}

Node* stripGroupExpressions(Node* node) {
  while (auto* group = nodeAs<GroupExpression>(node)) node = group->expression.get();
  return node;
}

// Groups and directive calls are looked through whatever the flags are; bit 1 adds casts and bit 2
// adds generic instantiations. With flags 1, a grouped cast of x gives x; with flags 0 the same
// node gives the cast.
Node* skipTransparentWrappers(Node* node, std::uint32_t flags) {
  while (node != nullptr) {
    if (auto* group = nodeAs<GroupExpression>(node)) {
      node = group->expression.get();
    } else if (node->kind == NodeKind::CallExpression && frontend::phase_flags::isDirectiveCall(*node) &&
               !nodeCast<CallExpression>(node)->arguments.empty()) {
      // The last argument of a directive call stands for its value. The condition above makes sure
      // there is one, so a directive without arguments is itself the result.
      node = nodeCast<CallExpression>(node)->arguments.back().get();
    } else if (auto* cast = nodeAs<CastExpression>(node); cast && (flags & 1) != 0) {
      node = cast->expression.get();
    } else if (auto* instantiation = nodeAs<GenericInstantiation>(node); instantiation && (flags & 2) != 0) {
      node = instantiation->base.get();
    } else {
      break;
    }
  }
  return node;
}

}  // namespace kelv::frontend
