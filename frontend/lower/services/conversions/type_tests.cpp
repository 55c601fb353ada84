// Run-time tests of untyped JavaScript values and the conversion of what JavaScript passes to
// a typed callback.
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator_impl.h"
#include "parser/ast/global_annotations.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::BinaryExpression;
using parser::UnaryExpression;

namespace {

// Names the form of run-time check that shows whether an untyped value fits a type. Integer
// compares the value with its coerced self, Typeof compares the name the typeof operator gives,
// and Undefined is a strict comparison with undefined. None means there is no check, and the value
// then counts as fitting.
enum class TestKind { Integer, Typeof, Undefined, None };

// The lookup is by exact type, so arrays, callables and optional types miss the table and end as
// None. An optional type has to be unwrapped first, as createOptionalTypeTest does.
TestKind testKindOf(const KelvType& type) {
  static const std::unordered_map<KelvType, TestKind> kinds = {
      {KelvType::byteType(), TestKind::Integer},  {KelvType::signedByteType(), TestKind::Integer},
      {KelvType::shortType(), TestKind::Integer}, {KelvType::unsignedShortType(), TestKind::Integer},
      {KelvType::intType(), TestKind::Integer},   {KelvType::unsignedIntType(), TestKind::Integer},
      {KelvType::charType(), TestKind::Integer},  {KelvType::doubleType(), TestKind::Typeof},
      {KelvType::stringType(), TestKind::Typeof}, {KelvType::boolType(), TestKind::Typeof},
      {KelvType::voidType(), TestKind::Undefined}};
  auto entry = kinds.find(type);
  return entry == kinds.end() ? TestKind::None : entry->second;
}

// Null means that typeof has no name for the type. Callable is answered here although testKindOf
// never yields Typeof for it: callers that test for a function go straight to externalTypeCheck.
const char* typeofName(const KelvType& type) {
  if (type == KelvType::doubleType()) return "number";
  if (type == KelvType::stringType()) return "string";
  if (type == KelvType::boolType()) return "boolean";
  if (type.getTag() == KelvType::Callable) return "function";
  return nullptr;
}

}  // namespace

ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::parameterIdentifier(const SymbolPtr& parameter,
                                                                                    const ScopePtr& scope,
                                                                                    const KelvType& type) {
  ExpressionPtr identifier = nodes_.createSymbolIdentifierExpression(parameter, scope);
  // When the type is none, the identifier keeps whatever annotation the node creator gave it.
  if (!type.isNone()) ga::setType(*identifier, type);
  return identifier;
}

// The tests take a symbol and not an expression because the value is read more than once. Each
// read gets its own identifier node, since a node has a single owner in the tree.
ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::createTypeTest(const SymbolPtr& parameter,
                                                                               const KelvType& type,
                                                                               const ScopePtr& scope) {
  switch (testKindOf(type)) {
    case TestKind::Integer:
      return createIntegerTest(parameter, type, scope);
    case TestKind::Typeof:
      return externalTypeCheck(parameter, type, scope);
    case TestKind::Undefined:
      return nodes_.createBinaryExpression(BinaryExpression::StrictEqual,
                                           parameterIdentifier(parameter, scope, KelvType()),
                                           nodes_.createUndefinedLiteral(scope), KelvType::boolType());
    case TestKind::None:
      break;
  }
  // A type without a check accepts the value, so a conditional built on this test takes its value
  // branch.
  return nodes_.createBooleanLiteral(true, scope);
}

ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::createOptionalTypeTest(const SymbolPtr& parameter,
                                                                                       const KelvType& type,
                                                                                       const ScopePtr& scope) {
  if (type.getTag() != KelvType::Optional) return createTypeTest(parameter, type, scope);
  // The emptiness test is the left operand of the Or, so the inner test runs just for a value that
  // is not empty. For an optional int, null passes on the left, 5 passes on the right and "5"
  // fails both.
  ExpressionPtr empty = context_.createEmptyValueTest(type, parameterIdentifier(parameter, scope, KelvType()));
  ExpressionPtr fits = createTypeTest(parameter, type.stripOptional(), scope);
  return nodes_.createLogicalExpression(parser::LogicalExpression::Or, std::move(empty), std::move(fits));
}

ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::createIntegerTest(const SymbolPtr& parameter,
                                                                                  const KelvType& type,
                                                                                  const ScopePtr& scope) {
  ExpressionPtr converted = parameterIdentifier(parameter, scope, KelvType());
  // Coercion replaces the expression in the slot, and the result is compared with a second,
  // untouched read of the same symbol. For int, 5 stays 5 and passes, while 5.5 becomes 5 and 5
  // === 5.5 is false. The strict operator also rejects "5", which a loose comparison would let
  // through.
  coerceGenericResult(converted, type);
  return nodes_.createBinaryExpression(BinaryExpression::StrictEqual, std::move(converted),
                                       parameterIdentifier(parameter, scope, KelvType()), KelvType::boolType());
}

ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::externalTypeCheck(const SymbolPtr& parameter,
                                                                                  const KelvType& type,
                                                                                  const ScopePtr& scope) {
  const char* name = typeofName(type);
  // Without a typeof name nothing can be checked, so the test is constantly true.
  if (name == nullptr) return nodes_.createBooleanLiteral(true, scope);
  ExpressionPtr value =
      context_.createUnsafeCast(parameterIdentifier(parameter, scope, KelvType()), KelvType::externalType());
  ExpressionPtr typeofValue = nodes_.createUnaryExpression(UnaryExpression::Typeof, std::move(value));
  // Loose equality is enough here, because typeof yields a string and the other operand is a
  // string literal.
  return nodes_.createBinaryExpression(BinaryExpression::Equal, std::move(typeofValue),
                                       nodes_.createStringLiteral(name, scope), KelvType::boolType());
}

// Returns the expression to assign back to the parameter, or null when the argument needs no
// conversion. The caller then emits no assignment for it.
ConversionGeneratorImpl::ExpressionPtr ConversionGeneratorImpl::convertCallbackArgument(const SymbolPtr& parameter,
                                                                                        const KelvType& type,
                                                                                        const ScopePtr& scope) {
  if (type.isExternal()) return nullptr;
  ExpressionPtr value = parameterIdentifier(parameter, scope, type);
  if (type.isPrimitive() && !type.isNull() && !type.isVoid()) {
    // The test reads the parameter through its own identifiers, so coercing value afterwards does
    // not change what is tested. For an int parameter, 7 passes and is used in coerced form, while
    // "x" fails and the topCast value of the type takes its place.
    ExpressionPtr test = createTypeTest(parameter, type, scope);
    coerceGenericResult(value, type);
    return nodes_.createConditionalExpression(std::move(test), std::move(value), topCast(type, scope), type);
  }
  if (type.isArray() || type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray) {
    // Arrays get no test here; convertExternalArray rewrites the slot in place.
    convertExternalArray(value, type);
    return value;
  }
  if (type.getTag() == KelvType::Callable) {
    // A callback parameter receives a JavaScript function, so it needs the opposite wrapper: one
    // that lets typed code call an untyped function.
    externalToCallback_->generate(value, type);
    return value;
  }
  return nullptr;
}

}  // namespace kelv::frontend
