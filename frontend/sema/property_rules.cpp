/*
 * Checks that getters and setters have a valid parameter list and return type, and that they fit
 * together with the other functions of the same name. checkShape looks at one function alone,
 * while the other checks look up its overload set in its own scope and compare it with the
 * members. Those set checks pass without a report when the function has no type checker mark or
 * its name is not overloaded. Error types count as unknown and raise nothing.
 */
#include "frontend/sema/property_rules.h"

#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/text_helpers.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

const KelvType& returnTypeOf(parser::FunctionDeclaration& function) {
  // A missing return type gives the error type, so callers that test isError also pass over
  // functions without one.
  return function.returnType ? global_annotation::getTypeOrError(*function.returnType) : KelvType::errorType();
}

parser::FormalParameter* onlyParameter(parser::FunctionDeclaration& function) {
  if (function.params.size() != 1) return nullptr;
  // nodeAs gives null when the node under the modifiers is not a FormalParameter, so callers must
  // test the result even for a single parameter.
  return parser::nodeAs<parser::FormalParameter>(parser::stripParameterModifiers(function.params[0].get()));
}

const KelvType& parameterType(parser::FormalParameter& parameter) {
  return parameter.type ? global_annotation::getTypeOrError(*parameter.type) : KelvType::errorType();
}

common::SourceLocation propertyLocation(parser::FunctionDeclaration& function) {
  return parser::locationOfModifier(&function, PropertyModifier);
}

// The overload set the function's name is bound to in its own scope.
symbol_table::Symbol* overloadSetOf(parser::FunctionDeclaration& function) {
  const symbol_table::Scope* scope = function.scope.get();
  auto found = scope && function.name ? scope->find(function.name->name) : nullptr;
  return found && found->kind == symbol_table::OverloadedKind ? found.get() : nullptr;
}

// A getter of type R accepts a setter of type P when P adds no optional mark that R lacks.
bool setterFits(const KelvType& getterType, const KelvType& setterType) {
  if (setterType.isError() || setterType == getterType) return true;
  // A plain string getter with an optional string setter fails here, while an optional string
  // getter goes on and accepts a plain string setter.
  if (getterType.getTag() != KelvType::Optional) return false;
  if (getterType.stripOptional() != setterType.stripOptional()) return false;
  // Two optional types with the same inner type that are still unequal fit when the getter's
  // optional kind is 2.
  return setterType.getTag() != KelvType::Optional || getterType.getOptionalKind() == 2;
}

}  // namespace

bool PropertyRules::isProperty(parser::FunctionDeclaration& function) const {
  return modifiers_.getModifiers(function).has(PropertyModifier);
}

bool PropertyRules::checkShape(parser::FunctionDeclaration& function) {
  bool passed = true;
  if (function.params.size() > 1) {
    diagnostics_.report(diag::PropertyTooManyParameters, {propertyLocation(function)});
    passed = false;
  }
  parser::FormalParameter* parameter = onlyParameter(function);
  if (parameter && parameter->variadic) {
    diagnostics_.report(diag::VariadicSetter, {parser::nodeLocation(function)});
    passed = false;
  }
  const KelvType& result = returnTypeOf(function);
  // With two parameters the count has been reported and this test is passed over; with one, the
  // variadic and the return type report can come together.
  if (function.params.size() == 1 && !result.isError() && !result.isVoid()) {
    diagnostics_.report(diag::SetterReturnType, {propertyLocation(function)});
    passed = false;
  }
  return passed;
}

bool PropertyRules::checkAccessorTypes(parser::FunctionDeclaration& function) {
  // Run first and kept apart, so that a failing getter check does not keep checkSingleSetter from
  // running; by parameter count at most one of the two applies to a function.
  const bool getterPassed = checkGetterAgainstSetters(function);
  return checkSingleSetter(function) && getterPassed;
}

bool PropertyRules::checkGetterAgainstSetters(parser::FunctionDeclaration& getter) {
  if (!getter.params.empty() || !annotation::getTypeCheckerMark(getter)) return true;
  const KelvType& getterType = returnTypeOf(getter);
  if (getterType.isError()) return true;
  symbol_table::Symbol* set = overloadSetOf(getter);
  if (!set) return true;
  std::vector<common::SourceLocation> setters;
  for (const auto& member : symbol_table::getOverloadSet(*set)) {
    auto* setter = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(*member));
    if (!setter || !isProperty(*setter)) continue;
    parser::FormalParameter* parameter = onlyParameter(*setter);
    if (!parameter || setterFits(getterType, parameterType(*parameter))) continue;
    setters.push_back(propertyLocation(*setter));
  }
  if (setters.empty()) return true;
  parser::sortLocations(setters);
  // Inserted after the sort, so that the getter stays the first location whatever its place in the
  // source.
  setters.insert(setters.begin(), propertyLocation(getter));
  diagnostics_.report(diag::GetterSetterTypes, setters, arg::fqn(set->name));
  return false;
}

bool PropertyRules::checkSingleSetter(parser::FunctionDeclaration& setter) {
  if (setter.params.size() != 1 || !annotation::getTypeCheckerMark(setter)) return true;
  symbol_table::Symbol* set = overloadSetOf(setter);
  if (!set) return true;
  std::vector<common::SourceLocation> setters;
  for (const auto& member : symbol_table::getOverloadSet(*set)) {
    auto* other = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(*member));
    if (other && isProperty(*other) && !other->params.empty()) setters.push_back(propertyLocation(*other));
  }
  // A lone setter beside its getter gives one entry and passes.
  if (setters.size() < 2) return true;
  parser::sortLocations(setters);
  diagnostics_.report(diag::FreeText, setters, arg::text("Overloaded setters are not implemented yet"));
  return false;
}

bool PropertyRules::checkPlainOverload(parser::FunctionDeclaration& function) {
  if (!annotation::getTypeCheckerMark(function)) return true;
  symbol_table::Symbol* set = overloadSetOf(function);
  if (!set) return true;
  for (const auto& member : symbol_table::getOverloadSet(*set)) {
    auto* property = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(*member));
    if (!property || !isProperty(*property)) continue;
    diagnostics_.report(diag::PropertyOverloadedByMethod, {parser::nodeLocation(function), propertyLocation(*property)},
                        arg::symbol(set->name));
    // The first property found ends the search, so a method gets one report however many accessors
    // the set holds.
    return false;
  }
  return true;
}

}  // namespace kelv::frontend
