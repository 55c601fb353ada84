/*
 * Judges whether a name, already bound to its symbol, may be used where it stands. Both entry
 * points replace a constructor by its class, find the declaration and branch on its kind; the
 * order checks they share then look for a use that precedes its declaration in the source.
 * Variables and external declarators go through their exemptions first and meet in one routine
 * that decides and reports, while types and free functions report for themselves. Static and
 * instance access is tested before the order for plain identifiers and after it for member
 * expressions, so a use gets at most one report.
 */
#include "frontend/sema/name_references.h"

#include <string>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/source_order.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;

// The modifier is read from the declarator's grandparent. The field test comes first, so static is
// not looked up for a local variable.
bool isStaticField(parser::Node* declaration) {
  return isFieldDeclarator(declaration) && parser::hasStaticModifierOfGrandParent(declaration);
}

// checkMember asks this for functions and variables alike: a function carries its own modifiers, a
// variable has them two levels up.
bool isStaticDeclaration(parser::Node* declaration) {
  if (declaration->kind == NodeKind::VariableDeclarator) return parser::hasStaticModifierOfGrandParent(declaration);
  return parser::hasStaticModifier(declaration);
}

// The variable statement around a field initializer carries static.
bool inStaticInitializer(parser::Node& use) {
  for (parser::Node* above = use.parent; above; above = above->parent) {
    // The nearest variable statement decides, whatever lies further out.
    if (above->kind == NodeKind::VariableStatement) return parser::hasStaticModifier(above);
  }
  return false;
}

bool inExternalInitializer(parser::Node& use) {
  // Climbs past the expressions around the use, so one deep inside an initializer still counts.
  // With no such node above, the answer is false.
  parser::Node* above = parser::findEnclosingNonExpression(&use);
  return above && above->kind == NodeKind::ExternalDeclarator;
}

// A variable of a function named like one of the function's parameters: the use before it
// names the parameter.
bool shadowsParameter(parser::Node& declaration) {
  auto* declarator = parser::nodeAs<parser::VariableDeclarator>(&declaration);
  if (!declarator) return false;
  auto* name = declarator->name.get();
  if (!name) return false;
  // The walk does not stop at the innermost function: a parameter of an outer one counts as well.
  for (parser::Node* above = declaration.parent; above; above = above->parent) {
    std::vector<std::unique_ptr<parser::Parameter>>* parameters = nullptr;
    if (auto* function = parser::nodeAs<parser::FunctionDeclaration>(above)) parameters = &function->params;
    if (auto* expression = parser::nodeAs<parser::FunctionExpression>(above)) parameters = &expression->params;
    if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(above)) parameters = &constructor->params;
    if (!parameters) continue;
    for (auto& parameter : *parameters) {
      // Modifiers may wrap a parameter, so the name can only be read after stripping them.
      // Anything that is then no formal parameter with a name is passed over.
      parser::Node* stripped = parser::stripParameterModifiers(parameter.get());
      auto* formal = parser::nodeAs<parser::FormalParameter>(stripped);
      if (formal && formal->name && formal->name->name == name->name) return true;
    }
  }
  return false;
}

}  // namespace

// Anything but a constructor comes back unchanged, null included. A constructor with no owner
// class also stays itself, so callers may still meet one.
const symbol_table::Symbol* NameReferenceRules::classOfConstructor(const symbol_table::Symbol* symbol) {
  parser::Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
  if (!declaration || declaration->kind != NodeKind::ConstructorDeclaration) return symbol;
  const auto* owner = global_annotation::findOwnerClass(*declaration);
  return owner && *owner ? owner->get() : symbol;
}

bool NameReferenceRules::checkIdentifier(parser::Identifier& use, const std::shared_ptr<symbol_table::Symbol>& bound,
                                         bool inStaticContext) {
  // The result is dereferenced at once, so the bound symbol must not be null.
  const symbol_table::Symbol* symbol = classOfConstructor(bound.get());
  parser::Node* declaration = declarationOf(*symbol);
  if (!declaration) return true;
  const NodeKind kind = declaration->nodeKind();
  const auto instanceField = [declaration] { return isFieldDeclarator(declaration) && !isStaticField(declaration); };
  // Asked before the order rules: a non-static field read too early in a static context gets this
  // error and no second one.
  if (inStaticContext &&
      (instanceField() || (kind == NodeKind::FunctionDeclaration && isNonStaticMethod(declaration)))) {
    diagnostics_.report(diag::InstanceMemberWithoutInstance, {parser::nodeLocation(use)}, arg::fqn(symbol->name));
    return false;
  }
  switch (kind) {
    case NodeKind::FunctionDeclaration:
      return checkFreeFunction(use, *symbol, *declaration);
    case NodeKind::VariableDeclarator:
      return checkVariableOrder(use, *declaration);
    case NodeKind::ExternalDeclarator:
      return checkExternalOrder(use, *declaration);
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration:
      return checkTypeOrder(use, *declaration, use.name);
    // The remaining kinds have no order rule and pass.
    default:
      return true;
  }
}

bool NameReferenceRules::checkMember(parser::MemberExpression& use,
                                     const std::shared_ptr<symbol_table::Symbol>& bound) {
  const symbol_table::Symbol* symbol = classOfConstructor(bound.get());
  parser::Node* declaration = declarationOf(*symbol);
  if (!declaration || !use.object) return true;
  const NodeKind kind = declaration->nodeKind();
  // Restricts the order rules for variables and external declarators to dotted names and chains
  // from `this`. With another kind of object, the source position of the member is not compared.
  const bool dotted = isDottedNameOrThis(&use);
  switch (kind) {
    case NodeKind::VariableDeclarator:
      if (dotted && !checkVariableOrder(use, *declaration)) return false;
      break;
    case NodeKind::ExternalDeclarator:
      if (dotted && !checkExternalOrder(use, *declaration)) return false;
      break;
    case NodeKind::ClassDeclaration:
    case NodeKind::InterfaceDeclaration:
      // Types are checked whatever the object looks like, unlike the two cases above.
      if (!checkTypeOrder(use, *declaration, getExpressionName(use))) return false;
      break;
    default:
      break;
  }
  // Past this point only functions and variables remain, the kinds that isStaticDeclaration can
  // tell apart.
  if (kind != NodeKind::FunctionDeclaration && kind != NodeKind::VariableDeclarator) return true;
  parser::Expression& object = *use.object;
  const bool objectIsType = symbolCategoryOf(object) == 1;
  const bool isStatic = isStaticDeclaration(declaration);
  // Of the four combinations two are errors: a static member through a value, and an instance
  // member through a type. The other two reach the final return.
  if (!objectIsType && isStatic) {
    const bool throughThis = object.kind == NodeKind::ThisExpression;
    diagnostics_.report(throughThis ? diag::StaticMemberThroughThis : diag::StaticMemberThroughInstance,
                        {parser::nodeLocation(use)}, arg::fqn(symbol->name));
    return false;
  }
  if (objectIsType && !isStatic) {
    diagnostics_.report(diag::InstanceMemberWithoutInstance, {parser::nodeLocation(use)}, arg::fqn(symbol->name));
    return false;
  }
  return true;
}

// Every way through the order checks passes a use that does not come before its declaration,
// the common case: that is asked first.
bool NameReferenceRules::checkVariableOrder(parser::Node& use, parser::Node& declaration) {
  if (!usedBefore(use, declaration)) return true;
  if (!isInSameModule(&use, &declaration)) return true;
  // An external initializer gets no exemption: even a field used there must be declared earlier.
  if (inExternalInitializer(use)) return checkOrder(use, declaration);
  const bool field = isFieldDeclarator(&declaration);
  // Outside field initializers, as in a method body, fields may be used ahead of their
  // declaration, while other variables may not.
  if (!isInFieldInitializer(&use)) return field || checkOrder(use, declaration);
  // From here on the use is in a field initializer, where only fields are held to the order.
  if (!field) return true;
  const bool staticUse = inStaticInitializer(use);
  // An instance field's initializer may name a static field declared further down.
  if (!staticUse && parser::hasStaticModifierOfGrandParent(&declaration)) return true;
  // In an instance initializer a member expression is checked only when its object is `this`. With
  // `a = this.b` above `b = 1`, both instance fields of one class, no exemption applies and
  // checkOrder reports `b`.
  if (auto* member = parser::nodeAs<parser::MemberExpression>(&use); member && !staticUse) {
    if (!member->object || member->object->kind != NodeKind::ThisExpression) return true;
  }
  // For classes in a module, the order counts only within one class. Outside a module a field of
  // another class is checked too.
  if (isDeclaredInModule(&declaration) && !isInSameClass(&use, &declaration)) return true;
  return checkOrder(use, declaration);
}

bool NameReferenceRules::checkExternalOrder(parser::Node& use, parser::Node& declaration) {
  if (!usedBefore(use, declaration)) return true;
  if (!isInSameModule(&use, &declaration)) return true;
  if (inExternalInitializer(use)) return checkOrder(use, declaration);
  // Only static field initializers are held to the order here; an instance field's initializer may
  // use an external variable declared later.
  if (isInFieldInitializer(&use) && !inStaticInitializer(use)) return true;
  return checkOrder(use, declaration);
}

bool NameReferenceRules::checkOrder(parser::Node& use, parser::Node& declaration) {
  if (!usedBefore(use, declaration)) return true;
  // Must precede the report: the use fails, but no undeclared name is reported because it means
  // the parameter.
  if (shadowsParameter(declaration)) return false;
  diagnostics_.reportUndeclared(use, getExpressionFqn(use));
  return false;
}

bool NameReferenceRules::checkTypeOrder(parser::Node& use, parser::Node& declaration, const std::string& name) {
  // A type declared in a module may be used before its declaration; one outside a module may not.
  if (!usedBefore(use, declaration) || isDeclaredInModule(&declaration)) return true;
  diagnostics_.reportUndeclared(use, name);
  return false;
}

bool NameReferenceRules::checkFreeFunction(parser::Node& use, const symbol_table::Symbol& symbol,
                                           parser::Node& declaration) {
  // The rule covers only functions whose symbol name has no qualifier; the others may be called
  // before their declaration.
  if (parser::isQualifiedName(symbol.name) || !usedBefore(use, declaration)) return true;
  diagnostics_.report(diag::FreeText, {parser::nodeLocation(use), parser::nodeLocation(declaration)},
                      arg::text("Free function hoisting is not supported yet"));
  return false;
}

}  // namespace kelv::frontend
