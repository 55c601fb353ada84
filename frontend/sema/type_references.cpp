/*
 * Checks resolved type references and instantiations against their declarations and reports
 * through the given diagnostics. The result is not a plain error flag: an unresolved type gives
 * false without a report, while the generic parameter and abstract class errors do not by
 * themselves make it false.
 */
#include "frontend/sema/type_references.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/source_order.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

}  // namespace

bool checkTypeReference(common::ErrorReporter& diagnostics, parser::Type& type) {
  auto* declaration = parser::symbolNode(global_annotation::getSymbol(type));
  if (!declaration) return false;
  if (declaration->kind != NodeKind::ClassDeclaration && declaration->kind != NodeKind::InterfaceDeclaration) {
    return true;
  }
  // Types declared in a module are exempt from the order rule.
  if (isDeclaredInModule(declaration) || !usedBefore(type, *declaration)) return true;
  diagnostics.reportUndeclared(type, typeNodeToString(type));
  return false;
}

bool checkIdentifierTypeReference(common::ErrorReporter& diagnostics, parser::IdentifierType& type,
                                  const symbol_table::Symbol* currentClass, bool inStaticInitialization) {
  if (type.keyword || type.member) return true;
  const KelvType& resolved = global_annotation::getTypeOrError(type);
  // The parameter must belong to the current class itself; one owned by another symbol, such as a
  // generic function, is not reported.
  if (currentClass && inStaticInitialization && resolved.getTag() == KelvType::GenericParameter &&
      getOwnerSymbolOfMember(resolved).get() == currentClass) {
    diagnostics.report(diag::GenericParameterInStaticCode, {parser::nodeLocation(type)});
  }
  return checkTypeReference(diagnostics, type);
}

bool checkInstantiation(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                        parser::NewExpression& expression) {
  auto symbol = expression.callee ? global_annotation::getSymbol(*expression.callee) : nullptr;
  // An unresolved callee is passed over without a report.
  if (!symbol) return true;
  if (symbol->kind == symbol_table::InterfaceKind) {
    diagnostics.report(diag::InterfaceInstantiated, {parser::nodeLocation(expression)}, arg::fqn(symbol->name));
    return false;
  }
  auto* declaration = parser::symbolNode(*symbol);
  // The abstract check starts from a constructor symbol and reaches the class through the owner
  // recorded on that constructor. If a link in this chain is absent, the expression is accepted.
  if (!declaration || declaration->kind != NodeKind::ConstructorDeclaration) return true;
  const auto* owner = global_annotation::findOwnerClass(*declaration);
  if (!owner || !*owner || !(*owner)->node) return true;
  if (!modifiers.getModifiers(*parser::symbolNode(**owner)).has(AbstractModifier)) return true;
  diagnostics.report(diag::AbstractInstantiated, {parser::nodeLocation(expression)}, arg::fqn((*owner)->name));
  return true;
}

}  // namespace kelv::frontend
