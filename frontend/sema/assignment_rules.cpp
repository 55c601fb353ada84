/*
 * Checks assignments through the symbol the target resolves to: one check asks whether that symbol
 * can be assigned at all, the other whether it is final. Both stay silent when no symbol or
 * declaration is known, and neither changes the tree.
 */
#include "frontend/sema/assignment_rules.h"

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

bool isVariableLike(const parser::Node* declaration) {
  return declaration &&
         (declaration->kind == NodeKind::VariableDeclarator || declaration->kind == NodeKind::FormalParameter);
}

}  // namespace

// An overloaded symbol is passed over, as is a target that is neither a name nor a member access.
// For example, assigning to a name that resolves to a single function reports, while a local
// variable or a property returns early.
void checkAssignmentTarget(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                           parser::AssignmentExpression& assignment) {
  parser::Expression* target = assignment.left.get();
  if (!target || (target->kind != NodeKind::Identifier && target->kind != NodeKind::MemberExpression)) return;
  auto symbol = global_annotation::getSymbol(*target);
  if (!symbol || symbol->kind == symbol_table::OverloadedKind || !symbol->node) return;
  if (isVariableLike(parser::symbolNode(*symbol)) || modifiers.isPropertySymbol(*symbol)) return;
  diagnostics.report(diag::IllegalAssignment, {parser::nodeLocation(assignment)}, arg::fqn(symbol->name));
}

void checkFinalReassignment(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                            parser::Node& target, parser::Node& site) {
  auto symbol = global_annotation::getSymbol(target);
  if (!symbol || !symbol->node) return;
  auto* declaration = parser::symbolNode(*symbol);
  if (!isVariableLike(declaration) || !modifiers.getSymbolModifiers(*symbol).has(FinalModifier)) return;
  if (declaration->kind == NodeKind::VariableDeclarator && isFieldDeclarator(declaration)) {
    // The nearest function-like ancestor of the site decides. Directly in a constructor the
    // assignment is let through; in a function nested inside that constructor the loop stops at
    // the nested function and the error is reported.
    for (parser::Node* above = site.parent; above; above = above->parent) {
      if (!isFunctionLikeNode(above)) continue;
      if (above->kind == NodeKind::ConstructorDeclaration) return;
      break;
    }
  }
  // The report points at both the assignment and the final modifier; parameters have their own
  // lookup for the latter.
  const common::SourceLocation modifier = declaration->kind == NodeKind::FormalParameter
                                              ? parser::locationOfParameterModifier(declaration, FinalModifier)
                                              : parser::locationOfModifierOrNode(declaration, FinalModifier);
  diagnostics.report(diag::FinalReassigned, {parser::nodeLocation(site), modifier}, arg::id(symbol->name));
}

}  // namespace kelv::frontend
