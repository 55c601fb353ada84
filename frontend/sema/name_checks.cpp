/*
 * Compares a declared name with names already known around it and reports clashes. Scope lookups
 * yield symbols, which are turned back into nodes so that file, order and kind can decide whether
 * a clash counts. Redeclaration is judged in the declaration's own scope and shadowing from the
 * scopes outside it, while parameters and methods are compared directly with the enclosing
 * functions and type. The checks share no state, but the scopes must be filled before the lookups
 * run.
 */
#include "frontend/sema/name_checks.h"

#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/link/link_helpers.h"
#include "frontend/sema/source_order.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

// The declaration behind a symbol; an overload set stands for its first member.
parser::Node* declarationBehind(symbol_table::Symbol& symbol) {
  if (symbol.kind == symbol_table::OverloadedKind) {
    auto& set = symbol_table::getOverloadSet(symbol);
    if (set.empty()) return nullptr;
    return parser::symbolNode(*set.begin());
  }
  return parser::symbolNode(symbol);
}

std::vector<std::unique_ptr<parser::Parameter>>* parametersOf(parser::Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::FunctionDeclaration:
      return &parser::nodeCast<parser::FunctionDeclaration>(node).params;
    case NodeKind::FunctionExpression:
      return &parser::nodeCast<parser::FunctionExpression>(node).params;
    case NodeKind::ConstructorDeclaration:
      return &parser::nodeCast<parser::ConstructorDeclaration>(node).params;
    default:
      return nullptr;
  }
}

}  // namespace

// False does not imply a report: it also covers a missing scope or name and a symbol without a
// node. True means the name is this declaration's own or may be shared.
bool checkRedeclaration(common::ErrorReporter& diagnostics, parser::Node& declaration, parser::Identifier* name) {
  const symbol_table::Scope* scope = declaration.scope.get();
  if (!scope || !name) return false;
  auto found = scope->find(name->name);
  if (!found) return false;
  // Overloads share one set and declarationBehind gives only its first member, so without this the
  // other overloads would look like redeclarations.
  if (found->kind == symbol_table::OverloadedKind && declaration.kind == NodeKind::FunctionDeclaration) return true;
  parser::Node* other = declarationBehind(*found);
  if (!other) return false;
  if (other == &declaration) return true;
  parser::Node* otherName = getDeclarationNameNode(*other);
  // A repeat in another file is accepted.
  if (!inSameFile(name, otherName ? otherName : other)) return true;
  if (declaration.kind == NodeKind::ModuleDeclaration && other->kind == NodeKind::ModuleDeclaration) return true;
  diagnostics.report(diag::Redeclaration,
                     {parser::nodeLocation(otherName ? *otherName : *other), parser::nodeLocation(*name)},
                     arg::symbol(found->name));
  return false;
}

void checkParameterRedeclaration(common::ErrorReporter& diagnostics, parser::Identifier* name,
                                 const std::vector<parser::Node*>& enclosingFunctions) {
  if (!name) return;
  std::vector<common::SourceLocation> earlier;
  // Innermost first, as the ancestors are met going up; the list spares that climb.
  for (auto above = enclosingFunctions.rbegin(); above != enclosingFunctions.rend(); ++above) {
    auto* parameters = parametersOf(**above);
    if (!parameters) continue;
    for (auto& parameter : *parameters) {
      parser::Node* stripped = parser::stripParameterModifiers(parameter.get());
      auto* formal = parser::nodeAs<parser::FormalParameter>(stripped);
      if (!formal || !formal->name) continue;
      // Stops at the parameter being checked, so only those before it in its own list count: in
      // `f(a, a)` the second `a` reports the first, not the other way round. The break leaves this
      // list only; outer functions are still searched.
      if (formal->name.get() == name) break;
      if (formal->name->name == name->name) earlier.push_back(parser::nodeLocation(*formal->name));
    }
  }
  for (const auto& location : earlier) {
    diagnostics.report(diag::ParameterRedeclaration, {parser::nodeLocation(*name), location},
                       arg::identifier(name->name));
  }
}

void checkNameClash(common::ErrorReporter& diagnostics, parser::Node& declaration, parser::Identifier* name) {
  if (!name || !declaration.location || !name->location) return;
  // Read in place: the programs being analyzed hold their scopes.
  const symbol_table::Scope* scope = declaration.scope.get();
  if (!scope) return;
  const bool label = declaration.kind == NodeKind::LabeledStatement;
  // A label is looked up from its own scope, other declarations from the parent, since their own
  // scope is checkRedeclaration's part.
  const symbol_table::Scope* from = label ? scope : scope->parent.get();
  if (!from) return;
  auto found = symbol_table::lookupQualified(from, name->name, symbol_table::SkipImportScope);
  if (!found) return;
  parser::Node* other = declarationBehind(*found);
  if (!other || !parser::isBefore(*other, declaration)) return;
  std::string firstName = name->name;
  if (!label) {
    // The prefix test below needs the symbol's qualified name; the plain name is the fallback.
    if (auto own = scope->find(name->name)) firstName = own->name;
  }
  const std::string& secondName = found->name;
  if (declaration.kind == NodeKind::FunctionDeclaration && other->kind == NodeKind::FunctionDeclaration &&
      firstName == secondName) {
    return;
  }
  // With `m.A` found and `m.A.A` declared, the prefix `m.A` equals the found name: the declaration
  // sits directly in the type it is named like.
  const bool directMember =
      (other->kind == NodeKind::ClassDeclaration || other->kind == NodeKind::InterfaceDeclaration) &&
      fqnPrefix(firstName) == secondName;
  // checkMethodNamedLikeType handles this case.
  if (directMember && declaration.kind == NodeKind::FunctionDeclaration) return;
  // A parameter may repeat a field's name, as in a constructor that fills the field from it.
  if (other->kind == NodeKind::VariableDeclarator && isFieldDeclarator(other) &&
      declaration.kind == NodeKind::FormalParameter) {
    return;
  }
  if (directMember &&
      (declaration.kind == NodeKind::ClassDeclaration || declaration.kind == NodeKind::VariableDeclarator)) {
    diagnostics.report(diag::MemberNamedLikeClass, {parser::nodeLocation(*name)});
    return;
  }
  parser::Node* otherName = getDeclarationNameNode(*other);
  diagnostics.report(diag::Shadows,
                     {parser::nodeLocation(*name), parser::nodeLocation(otherName ? *otherName : *other)},
                     arg::fqn1(firstName), arg::fqn2(secondName));
}

void checkMethodNamedLikeType(common::ErrorReporter& diagnostics, parser::FunctionDeclaration& function) {
  if (!function.name) return;
  parser::Node* above = function.parent;
  while (above && above->kind == NodeKind::StatementModifier) above = above->parent;
  if (!above) return;
  // The climb has passed the wrappers that `public` or `static` put between a method and its type;
  // the names are compared unqualified.
  auto* structure = parser::asStructure(*above);
  if (structure && structure->name && structure->name->name == function.name->name) {
    diagnostics.report(diag::MethodNamedLikeType, {parser::nodeLocation(function)});
  }
}

}  // namespace kelv::frontend
