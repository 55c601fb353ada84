/*
 * Finds functions and constructors that clash with another declaration of their name. Within one
 * scope the clash is equal parameter types, and both kinds of declaration share one template that
 * searches the overload set. Across scopes the name alone is enough. The set of partners already
 * named in a report lives as long as the object, so one instance must serve all declarations that
 * are to be compared.
 */
#include "frontend/sema/overload_conflicts.h"

#include <string>

#include "compiler/diagnostics/error_reporter.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// These pairs of overloads let the template call one name for both kinds of declaration.
bool sameParameters(parser::ConstructorDeclaration& a, parser::ConstructorDeclaration& b) {
  return sameConstructorParameterTypes(a, b);
}
bool sameParameters(parser::FunctionDeclaration& a, parser::FunctionDeclaration& b) {
  return sameFunctionParameterTypes(a, b);
}
std::string signatureOf(parser::ConstructorDeclaration& constructor) { return constructorSignatureText(constructor); }
std::string signatureOf(parser::FunctionDeclaration& function) { return functionSignatureText(function); }

}  // namespace

template <typename Declaration, typename Name>
bool OverloadConflicts::checkSignatureOf(Declaration& declaration, const Name& name) {
  const symbol_table::Scope* scope = declaration.scope.get();
  auto found = scope ? scope->find(name) : nullptr;
  // A name with a single declaration is not of the overloaded kind and cannot conflict.
  if (!found || found->kind != symbol_table::OverloadedKind) return true;
  // Take equal overloads a, b, c, checked from last to first and held in source order. c is
  // reported against a, then b against a, and a itself fails here without a third report.
  if (reportedPartners_.count(&declaration)) return false;
  for (const auto& member : symbol_table::getOverloadSet(*found)) {
    auto* other = parser::nodeAs<Declaration>(parser::symbolNode(*member));
    // Without both locations there is no telling which declaration is the later one, so such a
    // pair is skipped.
    if (!other || other == &declaration || !declaration.location || !other->location) continue;
    // Leaves the report to the later declaration of a pair; otherwise both would report it.
    if (parser::isBefore(declaration, *other)) continue;
    if (!sameParameters(declaration, *other)) continue;
    diagnostics_.report(diag::SignatureConflict, {parser::nodeLocation(declaration), parser::nodeLocation(*other)},
                        arg::signature1(signatureOf(declaration)), arg::signature2(signatureOf(*other)));
    reportedPartners_.insert(other);
    return false;
  }
  return true;
}

bool OverloadConflicts::checkSignature(parser::ConstructorDeclaration& constructor) {
  // Constructors have no name of their own; the scope keeps them under this key.
  return checkSignatureOf(constructor, "<this>");
}

bool OverloadConflicts::checkSignature(parser::FunctionDeclaration& function) {
  if (!function.name) return true;
  return checkSignatureOf(function, function.name->name);
}

// Unlike the signature check, this one does not stop at the first hit: two overloads in an outer
// scope give two reports. The function's own scope is left out, since overloading there is
// allowed.
bool OverloadConflicts::checkEnclosingScopes(parser::FunctionDeclaration& function) {
  const symbol_table::Scope* scope = function.scope.get();
  if (!scope || !function.name) return true;
  const common::Atom& name = function.name->name;
  bool passed = true;
  // Up through the parents' addresses: the tree owns them while it is analyzed.
  for (const symbol_table::Scope* outer = scope->parent.get(); outer; outer = outer->parent.get()) {
    auto found = outer->find(name);
    if (!found) continue;
    std::vector<symbol_table::Symbol*> candidates;
    if (found->kind == symbol_table::OverloadedKind) {
      for (const auto& member : symbol_table::getOverloadSet(*found)) candidates.push_back(member.get());
    } else {
      candidates.push_back(found.get());
    }
    for (auto* candidate : candidates) {
      auto* other = parser::symbolNode(*candidate);
      // A variable or class of the same name further out is no conflict.
      if (!other || other->kind != parser::NodeKind::FunctionDeclaration) continue;
      diagnostics_.report(diag::OverloadInOuterScope, {parser::nodeLocation(function), parser::nodeLocation(*other)});
      passed = false;
    }
  }
  return passed;
}

}  // namespace kelv::frontend
