// Programs, modules, functions, constructors, parameters, variables, externals and enumerations.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/enum_utils.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using type_store::setType;

namespace {

// Modifiers wrapped around a parameter are stripped first, or a variadic parameter behind one
// would be missed. Empty slots are skipped. Callers report a count above one.
std::size_t countVariadic(std::vector<std::unique_ptr<parser::Parameter>>& parameters) {
  std::size_t count = 0;
  for (auto& parameter : parameters) {
    auto* stripped = parameter ? parser::stripParameterModifiers(parameter.get()) : nullptr;
    if (auto* formal = parser::nodeAs<parser::FormalParameter>(stripped); formal && formal->variadic) {
      ++count;
    }
  }
  return count;
}

// A node without a scope finds nothing, which callers treat like an unknown name.
std::shared_ptr<symbol_table::Symbol> findInScope(parser::Node& node, const common::Atom& name) {
  const symbol_table::Scope* scope = node.scope.get();
  return scope ? scope->find(name) : nullptr;
}

// Saves a flag and restores it when the guard ends.
common::ScopeGuard saveFlag(bool& flag) {
  // The guard keeps a reference to the flag, so the flag must outlive it. Callers have to hold the
  // guard in a local variable; a discarded one would restore the flag at once.
  const bool saved = flag;
  return common::ScopeGuard([&flag, saved] { flag = saved; });
}

}  // namespace

KelvType TypeCheckerImpl::visitWithResult(parser::Program& node) {
  visitChildStatements(node.body);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ModuleDeclaration& node) {
  visitChildren(node);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ImportStatement& node) {
  visitChildren(node);
  return noTypeResult();
}

// The statement is always refused. Its name is still typed, but silently, so the user sees one
// message.
KelvType TypeCheckerImpl::visitWithResult(parser::ExportStatement& node) {
  {
    // The inner block ends the muting before the report below, which would otherwise be swallowed
    // too.
    auto mute = reporter.suppressDiagnostics();
    typeOfExpression(node.name);
  }
  setType(node, KelvType::errorType());
  if (node.name) setType(*node.name, KelvType::errorType());
  return reporter.report(diag::FreeText, {node.getLocation()}, arg::text("This keyword is currently unavailable"));
}

// The parameters are visited first, then the implicit super call goes in, then the body is
// visited, so the inserted call is checked along with the rest.
KelvType TypeCheckerImpl::visitWithResult(parser::ConstructorDeclaration& node) {
  auto restoreClassBody = saveFlag(inClassBody);
  auto returnType = pushConstructorReturnType();
  // Cleared so that a function declared inside the constructor is not taken for a method of the
  // class; the constructor flag makes it count as nested instead.
  inClassBody = false;
  inConstructor = true;
  const bool isStatic = parser::hasStaticModifier(&node);
  // Static and instance constructors are kept under separate names, so one kind does not count as
  // an overload of the other.
  auto symbol = findInScope(node, isStatic ? staticConstructorName : constructorName);
  if (symbol && symbol->kind == symbol_table::OverloadedKind) annotation::setTypeCheckerMark(node);
  if (countVariadic(node.params) > 1) {
    reporter.report(diag::SeveralVariadicParameters, {node.getLocation()},
                    arg::signature(constructorSignatureText(node)));
  }
  for (auto& parameter : node.params) {
    if (parameter) parameter->accept(*this);
  }
  // A static constructor creates no instance, so it has no base part to construct.
  if (!isStatic) insertImplicitSuperCall(node);
  if (node.body) visitBody(*node.body);
  TypeCreator::getConstructorType(node);
  return noTypeResult();
}

// The three flags tell methods, nested functions and plain functions apart. The guards restore
// them at the end, so the next sibling in the class body is seen as a method again.
KelvType TypeCheckerImpl::visitWithResult(parser::FunctionDeclaration& node) {
  auto restoreNested = saveFlag(inNestedFunction);
  auto restoreMethod = saveFlag(inMethod);
  auto restoreClassBody = saveFlag(inClassBody);
  // Must read the method flag before the next line changes it. For a method in a class body all
  // three operands are false, so it is not nested, and then the method flag turns on. A function
  // inside that method finds the flag set and is nested. In the reverse order every method would
  // count as nested.
  inNestedFunction = inMethod || inConstructor || inNestedFunction;
  inMethod = inMethod || inClassBody;
  inClassBody = false;
  if (node.name) visit(*node.name);
  // As a class's: their constraints have rules of their own.
  visitGenericParameters(node.genericParams);
  // Follows the generic parameters, which the return type may name, and precedes the body, whose
  // return statements are checked against the pushed type.
  KelvType returnType = typeOf(node.returnType.get());
  auto symbol = node.name ? findInScope(node, node.name->name) : nullptr;
  // The lookup yields an overload set when several functions share the name. The mark is set on
  // this declaration, not on the set.
  const bool overloaded = symbol && symbol->kind == symbol_table::OverloadedKind;
  if (overloaded) annotation::setTypeCheckerMark(node);
  auto popReturn = pushReturnType(returnType);
  if (countVariadic(node.params) > 1) {
    reporter.report(diag::SeveralVariadicParameters, {node.getLocation()}, arg::signature(functionSignatureText(node)));
  }
  for (auto& parameter : node.params) {
    if (parameter) parameter->accept(*this);
  }
  if (node.body) visitBody(*node.body);
  // Nodes without a source location were not written by the user, so the messages guarded by this
  // flag are not raised for them.
  const bool inUserCode = !parser::hasNoLocation(node);
  if (node.genericParams) {
    if (overloaded && inUserCode) {
      reporter.report(diag::FreeText, {node.getLocation()},
                      arg::text("Generic overloaded functions are not supported yet"));
    }
    auto own = getDeclarationSymbol(node);
    if (own) {
      // A generic function can be neither a property nor virtual. The two tests are independent,
      // so one that is both gets two messages.
      const Modifiers modifierSet = modifiers.getSymbolModifiers(*own);
      if (modifierSet.has(PropertyModifier)) reporter.report(diag::GenericProperty, {node.getLocation()});
      if (modifierSet.has(VirtualModifier)) reporter.report(diag::GenericVirtualMethod, {node.getLocation()});
    }
  }
  if (inUserCode && node.externalGenericConstraints) {
    for (auto& constraint : *node.externalGenericConstraints) {
      if (constraint && constraint->name) reporter.reportUndeclaredName(*constraint->name);
    }
  }
  TypeCreator::getFunctionType(node);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::FormalParameter& node) {
  if (!node.type) return noTypeResult();
  return typeOf(node.type.get());
}

KelvType TypeCheckerImpl::visitWithResult(parser::GenericParameter& node) {
  // Comes first because the loop below reads the types that this visit stores on the constraints.
  visitChildren(node);
  auto symbol = getDeclarationSymbol(node);
  if (!symbol) return KelvType::errorType();
  if (!parser::hasNoLocation(node)) {
    for (auto& constraint : node.constraints) {
      if (!constraint) continue;
      const KelvType& type = global_annotation::getTypeOrError(*constraint);
      // Constraints written with the keywords `function` and `enum` are understood but not
      // supported. The first one found ends the check, so a parameter gets at most one such
      // message.
      const char* feature = type.isFunctionKeywordType() ? "'function' parameter constraint"
                            : type.isEnumKeywordType()   ? "'enum' parameter constraint"
                                                         : nullptr;
      if (feature) {
        return reporter.report(diag::FreeText, {node.getLocation()},
                               arg::text(std::string("'") + feature + "' is not supported yet"));
      }
    }
  }
  return TypeCreator::typeOfGenericParameter(symbol);
}

KelvType TypeCheckerImpl::visitWithResult(parser::VariableStatement& node) {
  if (node.declaration) visit(*node.declaration);
  return noTypeResult();
}

// Each initialiser is checked against the declared type on its own; with auto, their types are
// collected and the deduction compares them afterwards.
KelvType TypeCheckerImpl::visitWithResult(parser::VariableDeclaration& node) {
  KelvType declared = typeOf(node.type.get());
  // Stored before the initialisers are visited, so the declaration already has its type while they
  // are being typed.
  if (TypeCheckHelper::isPrimitiveArrayOrCallable(declared)) setType(node, declared);
  if (declared.isGenericWithoutArguments()) {
    reporter.report(diag::TypeArgumentsRequired, {node.getLocation()}, arg::symbol(declared.toMessageString()));
    // The missing arguments have been reported once. The declarators are still visited so that
    // their nodes get types, but without follow-up messages that stem from the incomplete type.
    auto mute = reporter.suppressDiagnostics();
    for (auto& declarator : node.declarations) {
      if (declarator) visit(*declarator);
    }
    return KelvType::errorType();
  }
  TypeVector initialiserTypes;
  for (auto& declarator : node.declarations) {
    if (!declarator) continue;
    if (!declarator->init) {
      // Keeps a place for the declarator: in `var a = 1, b` the list is int, none, and the
      // deduction then reports `b` as not initialised.
      initialiserTypes.push_back(KelvType::noneType());
      continue;
    }
    KelvType initialiser = typeOfExpression(declarator->init);
    initialiserTypes.push_back(initialiser);
    // With no usable declared type, or a failed initialiser, there is nothing to compare, so no
    // conversion error is added to those already found.
    if (initialiser.isError() || declared.isAuto() || declared.isError() || declared.isNone()) continue;
    // A numeric literal handled by the range check is done with here; the general conversion
    // rules, which go by type and not by value, are not applied to it as well.
    if (helper->isNumericLiteralRangeChecked(declared, *declarator->init, reporter)) continue;
    if (!conversionRules->isImplicitlyConvertible(initialiser, declared)) {
      conversionRules->reportConversionError(initialiser, declared, declarator->init->getLocation(), reporter);
    }
  }
  if (declared.isAuto()) return deduceAutoType(node, initialiserTypes);
  return declared;
}

KelvType TypeCheckerImpl::visitWithResult(parser::VariableDeclarator& node) {
  visitChildren(node);
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ExternalStatement& node) {
  for (auto& declarator : node.declarations) {
    if (declarator) visit(*declarator);
  }
  return noTypeResult();
}

KelvType TypeCheckerImpl::visitWithResult(parser::ExternalDeclarator& node) {
  if (!node.init) return noTypeResult();
  KelvType initialiser = typeOfExpression(node.init);
  // Returned before the conversion test, so a failed initialiser does not cause a second message
  // about converting it.
  if (initialiser.isError()) return initialiser;
  if (conversionRules->isImplicitlyConvertible(initialiser, KelvType::externalType())) return noTypeResult();
  return conversionRules->reportConversionError(initialiser, KelvType::externalType(), node.init->getLocation(),
                                                reporter);
}

KelvType TypeCheckerImpl::visitWithResult(parser::EnumDeclaration& node) {
  if (node.name) visit(*node.name);
  KelvType underlying = typeOf(node.type.get());
  // Without a usable underlying type the members cannot be checked or numbered. Otherwise the
  // analysis runs first, on the values as written, and the implicit ones are filled in after it.
  if (!underlying.isNone() && !underlying.isError()) {
    enumUtils->analyzeEnum(node, reporter, *this, helper.get());
    enumUtils->materializeImplicitValues(node);
  }
  return noTypeResult();
}

}  // namespace kelv::frontend
