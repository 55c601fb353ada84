// Names, this, super, member and index access, array and object literals and function expressions.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

using global_annotation::setSymbol;
using parser::NodeKind;

// A name is typed either from a symbol already bound to the node or through a scope lookup that
// binds one. An identifier that is not a reference leaves before either path.
KelvType TypeCheckerImpl::visitWithResult(parser::Identifier& node) {
  if (!node.isReference) return noTypeResult();
  if (const auto& bound = global_annotation::getSymbol(node)) {
    // Linking binds only the first reference of a name reached through an import; a type or module named
    // as a value is wrong at every use, the first included.
    KelvType type = TypeCreator::typeOfReferencedSymbol(*bound, node, reporter);
    // This path makes only the type-name check: the overload, property, generic-argument and
    // inherited-member steps below belong to the lookup path.
    if (!type.isError() && !typeReferenceChecker->checkTypeNameUse(node, type, bound.get())) {
      return KelvType::errorType();
    }
    return type;
  }
  // Read in place: the programs being checked hold their scopes.
  const symbol_table::Scope* scope = node.scope.get();
  // A node without a scope is handled like a failed lookup. Both, and a Conflict symbol, end in
  // the error type with no report from this function.
  auto symbol = scope ? symbol_table::lookupQualified(scope, node.name, 0) : nullptr;
  if (!symbol || symbol->kind == symbol_table::Conflict) return KelvType::errorType();
  if (!checkOverloadedReference(symbol, node)) return KelvType::errorType();
  KelvType type;
  // The symbol found is bound, or the accessor a property resolves to.
  std::shared_ptr<symbol_table::Symbol> bound;
  if (modifiers.isPropertySymbol(*symbol)) {
    auto resolved = resolveProperty(node, symbol);
    type = std::move(resolved.first);
    bound = std::move(resolved.second);
  } else {
    type = TypeCreator::typeOfReferencedSymbol(*symbol, node, reporter);
    bound = std::move(symbol);
  }
  // Binding comes before the two checks, so a name that fails them still keeps its symbol, and a
  // later visit to the node takes the bound path above.
  setSymbol(node, bound);
  if (!typeReferenceChecker->checkGenericNameHasArguments(node, type)) return KelvType::errorType();
  if (!typeReferenceChecker->checkTypeNameUse(node, type, bound.get())) return KelvType::errorType();
  // An overload set has no single member type to adapt, and property resolution can leave bound
  // null, hence both tests before the symbol is dereferenced.
  if (bound && type.getTag() != KelvType::Overload && isClassMemberSymbol(*bound)) {
    type = adaptInheritedMemberType(bound, type);
  }
  return type;
}

// An error as the innermost return type is passed on first, so a function whose signature already
// failed adds no second message for its body.
KelvType TypeCheckerImpl::visitWithResult(parser::ThisExpression& node) {
  const KelvType& innermost = returnTypeStack.empty() ? KelvType::noneType() : returnTypeStack.back();
  if (innermost.isError()) return innermost;
  if (!inClassBody && !inConstructor && !inMethod) {
    // Outside a class, `this` is accepted only when the innermost function returns external. With
    // any other return type, or an empty stack, it is reported.
    if (innermost.isExternal()) return KelvType::externalType();
    return reporter.report(diag::ThisInStatic, {node.getLocation()});
  }
  if (!currentClassSymbol) return KelvType::errorType();
  setSymbol(node, currentClassSymbol);
  // A generic class needs a type built from its symbol and parameters; other classes share the
  // stored currentClassType.
  if (hasGenericParameters(*currentClassSymbol)) return typeUtils.getThisType(currentClassSymbol);
  return currentClassType;
}

// Unlike `this`, an external return type makes no exception here: outside a class `super` is
// reported.
KelvType TypeCheckerImpl::visitWithResult(parser::SuperExpression& node) {
  const KelvType& innermost = returnTypeStack.empty() ? KelvType::noneType() : returnTypeStack.back();
  if (innermost.isError()) return innermost;
  if (!inClassBody && !inConstructor && !inMethod) return reporter.report(diag::SuperInStatic, {node.getLocation()});
  auto* classSymbol = symbol_table::asStruct(currentClassSymbol.get());
  if (!classSymbol) return KelvType::errorType();
  if (!classSymbol->hasBaseClass) return reportSuperWithoutBase(node, currentClassSymbol->name);
  auto* declaration = parser::nodeAs<parser::ClassDeclaration>(parser::symbolNode(*currentClassSymbol));
  if (!declaration) return KelvType::errorType();
  KelvType base = typeUtils.getBaseClassType(*declaration);
  // The symbol is set only beside a usable base type, so this visitor does not bind a base whose
  // type failed.
  if (!base.isError()) setSymbol(node, classSymbol->getBaseClass());
  return base;
}

KelvType TypeCheckerImpl::visitWithResult(parser::MemberExpression& node) {
  const KelvType object = typeOfExpression(node.object);
  if (object.isError()) {
    if (node.computed) {
      // The index is still visited after the object failed, but muted, so that one bad object does
      // not set off a chain of messages.
      auto mute = reporter.suppressDiagnostics();
      typeOfExpression(node.property);
    }
    return object;
  }
  if (node.computed) {
    // An optional object is stripped before the lookup and its kind is put back on the element:
    // optional kind 1 over an int element gives optional int of kind 1.
    const bool optional = object.getTag() == KelvType::Optional;
    const std::uint32_t kind = optional ? object.getOptionalKind() : 0;
    KelvType element = typeIndexAccess(optional ? object.stripOptional() : object, node);
    if (element.isNone() || element.isError() || element.isExternal()) return element;
    if (optional) element = TypeCreator::makeOptional(element, kind);
    // A read yields an existent type and lowers the flag. An assignment target keeps the plain
    // element type and raises the flag for the assignment visitor, which consumes it right after
    // typing its left side. In a[i][j] = v, a[i] is typed first as a read, then the whole target
    // raises the flag.
    if (!isLeftOfAssignment(&node) && !isLoopHeaderTarget(&node)) {
      pendingIndexTarget = false;
      return TypeCreator::makeExistent(element);
    }
    if (isLeftOfAssignment(&node)) {
      pendingIndexTarget = true;
      pendingIndexKind = 1;
    }
    return element;
  }
  KelvType member = typeMemberAccess(node, object);
  if (member.isNone() || member.isError()) return member;
  return applyNavigationOperator(node, object, member);
}

KelvType TypeCheckerImpl::visitWithResult(parser::ArrayExpression& node) {
  // With no elements there is nothing to infer from, so the literal starts as an external array of
  // depth 1.
  if (node.elements.empty()) return KelvType::nestedExternalArray(1);
  TypeVector elements;
  for (auto& element : node.elements) {
    // A hole in the literal counts as an external element.
    elements.push_back(element ? typeOfExpression(element) : KelvType::externalType());
  }
  std::uint64_t flags = 0;
  KelvType common = conversionRules->commonConversionOfList(elements, ConversionOption::LiteralElements, flags);
  // This flag stands for an element that already failed, so the function returns quietly instead
  // of reporting the literal as well.
  if (flags & kCommonListHadError) return KelvType::errorType();
  if (common.isNone() || common.isError()) return reporter.report(diag::ArrayLiteralType, {node.getLocation()});
  if (common.getTag() == KelvType::MixedArray || common.isExternalOrReturnsExternal()) {
    return KelvType::externalArrayType();
  }
  // Nesting adds one level: when the common type of [[]] is the inner depth 1, the outer literal
  // gets depth 2.
  if (common.getTag() == KelvType::NestedExternalArray) return KelvType::nestedExternalArray(common.getDepth() + 1);
  KelvType array = TypeCreator::makeArray(common, 1, NoVariance);
  // When all elements are external, the external array joins as an alternative type, unless the
  // list already holds it.
  if ((flags & kCommonListAllExternal) &&
      !(array.getTag() == KelvType::TypeList && array.typeListContains(KelvType::externalArrayType()))) {
    array = TypeCreator::typeListWith(array, KelvType::externalArrayType());
  }
  return array;
}

KelvType TypeCheckerImpl::visitWithResult(parser::ObjectExpression& node) {
  TypeVector values;
  for (auto& property : node.properties) {
    if (!property) continue;
    // The key is visited for its own checks; its type plays no part in the dictionary's type.
    typeOfExpression(property->key);
    values.push_back(typeOfExpression(property->value));
  }
  // This also covers a literal whose property slots are all null, since those are skipped above.
  if (values.empty()) {
    return stdlib.hasStandardLibrary() ? TypeCreator::makeExternalDictionary() : KelvType::externalDictionaryType();
  }
  std::uint64_t flags = 0;
  KelvType common = conversionRules->commonConversionOfList(values, ConversionOption::LiteralElements, flags);
  if (flags & kCommonListHadError) return KelvType::errorType();
  if (common.getTag() != KelvType::MixedDictionary && common.isExternalLike()) {
    return KelvType::externalDictionaryType();
  }
  if (!common.isNone() && !common.isError()) {
    // Without the standard library no typed dictionary can be built: all-external values fall back
    // to the external dictionary, and other values reach the report at the end.
    if (stdlib.hasStandardLibrary()) {
      KelvType dictionary = TypeCreator::makeDictionaryOf(common, stdlib);
      if ((flags & kCommonListAllExternal) && dictionary.getTag() != KelvType::NestedExternalDictionary) {
        dictionary = TypeCreator::typeListWith(dictionary, KelvType::externalDictionaryType());
      }
      return dictionary;
    }
    if (flags & kCommonListAllExternal) return KelvType::externalDictionaryType();
  }
  return reporter.report(diag::DictionaryLiteralType, {node.getLocation()});
}

KelvType TypeCheckerImpl::visitWithResult(parser::Property& node) {
  typeOfExpression(node.key);
  return typeOfExpression(node.value);
}

KelvType TypeCheckerImpl::visitWithResult(parser::FunctionExpression& node) {
  const bool savedMethod = inMethod;
  const bool savedNested = inNestedFunction;
  const bool savedClassBody = inClassBody;
  // The guard restores the three context flags on every way out, so code after the function
  // expression sees the context it had before.
  common::ScopeGuard restore([this, savedMethod, savedNested, savedClassBody] {
    inMethod = savedMethod;
    inNestedFunction = savedNested;
    inClassBody = savedClassBody;
  });
  // The order matters: inMethod must read inClassBody before it is cleared, and inNestedFunction
  // must read the updated inMethod. From a class body with the other flags false, the result is
  // method true, nested true, class body false.
  inMethod = inMethod || inClassBody;
  inNestedFunction = inMethod || inConstructor || inNestedFunction;
  inClassBody = false;
  KelvType returnType = typeOf(node.returnType.get());
  std::size_t variadic = 0;
  for (auto& parameter : node.params) {
    auto* stripped = parameter ? parser::stripParameterModifiers(parameter.get()) : nullptr;
    if (auto* formal = parser::nodeAs<parser::FormalParameter>(stripped); formal && formal->variadic) {
      ++variadic;
    }
  }
  // Two variadic parameters give a count of 2 and one report, after which checking goes on so that
  // the body is still typed.
  if (variadic > 1) {
    reporter.report(diag::SeveralVariadicParameters, {node.getLocation()},
                    arg::signature(functionExpressionSignatureText(node)));
  }
  for (auto& parameter : node.params) {
    if (parameter) parameter->accept(*this);
  }
  if (node.name) visit(*node.name);
  {
    // The return type stays on the stack only while the body is visited, because `this`, `super`
    // and casts inside read the innermost entry. The block ends before the function's type is
    // built.
    auto popReturn = pushReturnType(returnType);
    if (node.body) visit(*node.body);
  }
  return TypeCreator::getFunctionType(node);
}

}  // namespace kelv::frontend
