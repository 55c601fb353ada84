#include "frontend/sema/type_references.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/source_order.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

constexpr std::uint32_t kAbstractInstantiated = 219;
constexpr std::uint32_t kInterfaceInstantiated = 220;
constexpr std::uint32_t kGenericParameterInStaticCode = 5061;

}  // namespace

bool checkTypeReference(common::ErrorReporter& diagnostics, parser::Type& type) {
  auto symbol = global_annotation::getSymbol(type);
  auto* declaration = symbol ? static_cast<parser::Node*>(symbol->node) : nullptr;
  if (!declaration) return false;
  if (declaration->kind != NodeKind::ClassDeclaration && declaration->kind != NodeKind::InterfaceDeclaration) {
    return true;
  }
  if (isDeclaredInModule(declaration) || !usedBefore(type, *declaration)) return true;
  diagnostics.reportUndeclared(type, typeNodeToString(type));
  return false;
}

bool checkIdentifierTypeReference(common::ErrorReporter& diagnostics, parser::IdentifierType& type,
                                  const symbol_table::Symbol* currentClass, bool inStaticInitialization) {
  if (type.keyword || type.member) return true;
  const KelvType& resolved = global_annotation::getTypeOrError(type);
  if (currentClass && inStaticInitialization && resolved.getTag() == KelvType::GenericParameter &&
      getOwnerSymbolOfMember(resolved).get() == currentClass) {
    diagnostics.reportError(kGenericParameterInStaticCode, {parser::nodeLocation(type)});
  }
  return checkTypeReference(diagnostics, type);
}

bool checkInstantiation(common::ErrorReporter& diagnostics, const ModifiersResolver& modifiers,
                        parser::NewExpression& expression) {
  auto symbol = expression.callee ? global_annotation::getSymbol(*expression.callee) : nullptr;
  if (!symbol) return true;
  if (symbol->kind == symbol_table::InterfaceKind) {
    diagnostics.reportError(kInterfaceInstantiated, {parser::nodeLocation(expression)}, {{"fqn", symbol->name}});
    return false;
  }
  auto* declaration = static_cast<parser::Node*>(symbol->node);
  if (!declaration || declaration->kind != NodeKind::ConstructorDeclaration) return true;
  const auto* owner = global_annotation::findOwnerClass(*declaration);
  if (!owner || !*owner || !(*owner)->node) return true;
  if (!modifiers.getModifiers(*static_cast<parser::Node*>((*owner)->node)).has(AbstractModifier)) return true;
  diagnostics.reportError(kAbstractInstantiated, {parser::nodeLocation(expression)}, {{"fqn", (*owner)->name}});
  return true;
}

}  // namespace kelv::frontend
