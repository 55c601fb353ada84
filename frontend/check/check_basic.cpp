// Literals, type nodes, nodes that pass a child's type through, and nodes without a type.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/numeric_literals.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/text_helpers.h"

namespace kelv::frontend {

using global_annotation::getTypeOrNone;

// The simple literals have a fixed type that needs no look at their surroundings; undefined is
// typed as void.
KelvType TypeCheckerImpl::visitWithResult(parser::NullLiteral&) { return KelvType::nullType(); }
KelvType TypeCheckerImpl::visitWithResult(parser::UndefinedLiteral&) { return KelvType::voidType(); }
KelvType TypeCheckerImpl::visitWithResult(parser::StringLiteral&) { return KelvType::stringType(); }
KelvType TypeCheckerImpl::visitWithResult(parser::BooleanLiteral&) { return KelvType::boolType(); }
KelvType TypeCheckerImpl::visitWithResult(parser::RegExpLiteral&) { return stdlib.getRegExpType(); }
KelvType TypeCheckerImpl::visitWithResult(parser::NumericLiteral& node) { return typeOfNumericLiteral(node, false); }

// A character literal must hold exactly one code point below 0x10000. Empty, overlong and
// out-of-range text each get an error of their own, and what the reporter returns becomes the type
// of the literal.
KelvType TypeCheckerImpl::visitWithResult(parser::CharLiteral& node) {
  if (node.value.empty()) return reporter.report(diag::CharacterLiteralEmpty, {node.getLocation()});
  std::int64_t length = -1;
  try {
    length = common::utf8Length(node.value);
  } catch (const std::exception&) {
    length = -1;  // a cut-off sequence counts as invalid text
  }
  if (length != 1) return reporter.report(diag::CharacterLiteralTooLong, {node.getLocation()});
  // The length test has left a single character, so its first code point is the whole value.
  // U+1F600 is 128512, above the largest accepted value of 65535, and is reported with that
  // decimal number.
  const std::uint32_t codePoint = common::firstCodePoint(node.value);
  if (codePoint < 0x10000) return KelvType::charType();
  return reporter.report(diag::ValueOutOfRange, {node.getLocation()}, arg::value(std::to_string(codePoint)),
                         arg::type("char"));
}

KelvType TypeCheckerImpl::visitWithResult(parser::RawExpression&) { return noTypeResult(); }

// Type annotations are typed and checked once, in the pre-pass; afterwards their stored type is read.
KelvType TypeCheckerImpl::visitWithResult(parser::IdentifierType& node) {
  return inPrepass ? typeReferenceChecker->typeOfIdentifierType(node) : getTypeOrNone(node);
}
// Every type node in this group branches on inPrepass in the same way. A new kind of type node has
// to do the same, or its check would run, and report, again on later visits.
KelvType TypeCheckerImpl::visitWithResult(parser::MemberedType& node) {
  return inPrepass ? typeReferenceChecker->typeOfMemberedType(node) : getTypeOrNone(node);
}
KelvType TypeCheckerImpl::visitWithResult(parser::ArrayType& node) {
  return inPrepass ? typeReferenceChecker->typeOfArrayType(node) : getTypeOrNone(node);
}
KelvType TypeCheckerImpl::visitWithResult(parser::CallbackType& node) {
  return inPrepass ? typeReferenceChecker->typeOfCallbackType(node) : getTypeOrNone(node);
}
KelvType TypeCheckerImpl::visitWithResult(parser::GenericInstantiationType& node) {
  return inPrepass ? typeReferenceChecker->typeOfGenericInstantiationType(node) : getTypeOrNone(node);
}
KelvType TypeCheckerImpl::visitWithResult(parser::NullableType& node) {
  return inPrepass ? typeReferenceChecker->typeOfNullableType(node) : getTypeOrNone(node);
}
KelvType TypeCheckerImpl::visitWithResult(parser::ExistentType& node) {
  return inPrepass ? typeReferenceChecker->typeOfExistentType(node) : getTypeOrNone(node);
}

// There is no pre-pass branch here: an instantiation used as an expression is checked whenever it
// is visited. For an overloaded callee, resolveCallTarget repeats this check after the choice if
// the instantiation was marked as deferred.
KelvType TypeCheckerImpl::visitWithResult(parser::GenericInstantiation& node) {
  return typeReferenceChecker->checkGenericInstantiation(node);
}

KelvType TypeCheckerImpl::visitWithResult(parser::GroupExpression& node) { return typeOfExpression(node.expression); }

KelvType TypeCheckerImpl::visitWithResult(parser::ForHeaderStatement& node) {
  return typeOfExpression(node.expression);
}

// A modifier adds no type of its own, so the holder sees the type of the modified node as if the
// modifier were not there.
KelvType TypeCheckerImpl::visitWithResult(parser::ExpressionModifier& node) { return typeOf(node.modified.get()); }

KelvType TypeCheckerImpl::visitWithResult(parser::ParameterModifier& node) { return typeOf(node.modified.get()); }

// The visit leaves its outcome in the shared member `result`, which must be read before another
// visit overwrites it. A modifier that stands alone, with no statement behind it, has no type.
KelvType TypeCheckerImpl::visitWithResult(parser::StatementModifier& node) {
  if (!node.modified) return noTypeResult();
  visitChildStatement(node.modified);
  return result;
}

// Unlike the nodes below, an enumerator visited directly gives the error type, and it does so
// without reporting anything here.
KelvType TypeCheckerImpl::visitWithResult(parser::Enumerator&) { return KelvType::errorType(); }

// For this pass the nodes from here on are leaves: whatever they hold is not visited from here, so
// nothing inside them is typed or reported by these methods.
KelvType TypeCheckerImpl::visitWithResult(parser::DocComment&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::EmptyStatement&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::WrongStatement&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::DebuggerStatement&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::GlrForkStatement&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::GlrForkExpression&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::IllegalExpression&) { return noTypeResult(); }
KelvType TypeCheckerImpl::visitWithResult(parser::FunctionDeclarationLink&) { return noTypeResult(); }

}  // namespace kelv::frontend
