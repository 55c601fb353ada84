// Casts that JavaScript cannot check by itself: a down-cast or interface cast tests the
// value's class, a cast out of an optional type tests for the missing value. The test is an
// expression in the cast's place, so that it runs exactly when the cast is evaluated: a cast
// guarded by `instanceof` in a condition, or standing in a branch, never fails early.
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/main/main_phase_impl.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

void MainAstTransformPhase::visit(CastExpression& node) {
  visitChildNode(node.type.get());
  visitChildExpression(node.expression);
  if (!node.expression || !node.type) return;
  const KelvType target = ga::getTypeOrNone(*node.type);
  const KelvType operand = ga::getTypeOrNone(*node.expression);
  const auto targetTag = target.getTag();
  if (operand.getTag() == KelvType::Struct &&
      (targetTag == KelvType::Struct || targetTag == KelvType::GenericParameter) && isRuntimeCheckedCast(node)) {
    lowerClassCast(node, target);
  } else if (isOptionalNarrowingCast(operand, target)) {
    lowerOptionalNarrowing(node, target);
  }
  conversions_.convert(node.expression, ga::getTypeOrNone(node), &pending_, kConvertNoFlags);
}

MainAstTransformPhase::SafeValue MainAstTransformPhase::makeSafeValue(ExpressionPtr operand) {
  SafeValue value;
  if (utils_.isNonPropertyIdentifier(*operand)) {
    value.reusable = cloneAs<Expression>(*operand);
    value.first = std::move(operand);
    return value;
  }
  // var t; is queued (a declaration without value runs nowhere); the assignment stays in
  // the cast's place.
  const KelvType type = ga::getTypeOrNone(*operand);
  const auto scope = operand->scope;
  CreatedVariable temp = nodes_.createVariableStatement(nullptr, type, scope);
  pending_.push_back(std::move(temp.statement));
  value.first = nodes_.createAssignmentExpression(
      AssignmentExpression::Assign, nodes_.createSymbolIdentifier(temp.symbol, scope), std::move(operand), type);
  value.reusable = nodes_.createSymbolIdentifier(temp.symbol, scope);
  return value;
}

// (D) a becomes (t = a, t instanceof D ? t : <throw>(createDownCastErrException(t.<class name>, "D"))).
void MainAstTransformPhase::lowerClassCast(CastExpression& node, const KelvType& target) {
  const KelvType operandType = ga::getTypeOrNone(*node.expression);
  SafeValue value = makeSafeValue(std::move(node.expression));
  const bool heldInTemp = value.first->nodeKind() == NodeKind::AssignmentExpression;
  auto test =
      context_.createInstanceOfTest(heldInTemp ? cloneAs<Expression>(*value.reusable) : std::move(value.first), target);
  ExpressionPtr failure = throwingCall(castFailure(*value.reusable, target, 0));
  ExpressionPtr check = nodes_.createConditionalExpression(std::move(test), cloneAs<Expression>(*value.reusable),
                                                           std::move(failure), operandType);
  placeCheck(node, value, std::move(check), heldInTemp);
}

// (T) x out of T? becomes (x == null ? <throw>(createNullCastErrException(x, "T")) : x); the
// test follows what the target type rules out.
void MainAstTransformPhase::lowerOptionalNarrowing(CastExpression& node, const KelvType& target) {
  const KelvType operandType = ga::getTypeOrNone(*node.expression);
  SafeValue value = makeSafeValue(std::move(node.expression));
  const bool heldInTemp = value.first->nodeKind() == NodeKind::AssignmentExpression;
  ExpressionPtr tested = heldInTemp ? cloneAs<Expression>(*value.reusable) : std::move(value.first);
  ExpressionPtr test;
  if (target.getTag() == KelvType::GenericParameter) {
    // T may stand for an optional type, whose values include the missing one: its descriptor says.
    auto isOptional = context_.createInternalMemberAccess(
        rtti_.createTypeDescriptor(target, tested->scope, enclosingFunctions_), IsOptionalKind, KelvType::boolType());
    test = nodes_.createLogicalExpression(LogicalExpression::And, context_.createEqualityTest(false, std::move(tested)),
                                          nodes_.createUnaryExpression(UnaryExpression::Not, std::move(isOptional)));
  } else if (target.getTag() != KelvType::Optional) {
    test = context_.createEqualityTest(false, std::move(tested));
  } else if (target.isExistent()) {
    test = context_.createStrictNullTest(false, std::move(tested));
  } else {
    test = context_.createStrictUndefinedTest(false, std::move(tested));
  }
  ExpressionPtr failure;
  if (SymbolPtr shared = nullCastFailureFunction()) {
    TypedNodeCreator::ExpressionList arguments;
    arguments.push_back(context_.createUnsafeCast(cloneAs<Expression>(*value.reusable), KelvType::stringType()));
    arguments.push_back(targetName(target, value.reusable->scope));
    failure = nodes_.createMethodCall(shared, std::move(arguments), value.reusable->scope);
  } else {
    failure = throwingCall(castFailure(*value.reusable, target, 1));
  }
  ExpressionPtr check = nodes_.createConditionalExpression(std::move(test), std::move(failure),
                                                           cloneAs<Expression>(*value.reusable), operandType);
  placeCheck(node, value, std::move(check), heldInTemp);
}

// The check takes the cast's operand place; a temporary is assigned first: (t = a, <check>).
void MainAstTransformPhase::placeCheck(CastExpression& node, SafeValue& value, ExpressionPtr check, bool heldInTemp) {
  if (heldInTemp) {
    TypedNodeCreator::ExpressionList sequence;
    sequence.push_back(std::move(value.first));
    sequence.push_back(std::move(check));
    check = nodes_.createSequenceExpression(std::move(sequence));
  }
  check->parent = &node;
  node.expression = std::move(check);
}

// The exception a failed cast throws: mode 0 a failed class test, mode 1 a missing value.
MainAstTransformPhase::ExpressionPtr MainAstTransformPhase::castFailure(Expression& value, const KelvType& target,
                                                                        int mode) {
  const auto scope = value.scope;
  SymbolPtr failure;
  if (libraryIncluded_) {
    failure = mode == 0 ? stdlib_.getCreateDownCastErrException() : stdlib_.getCreateNullCastErrException();
  }
  if (!failure) {
    auto error = nodes_.createIdentifier("Error", true, scope, KelvType::externalType());
    return nodes_.createNewExpressionSimple(std::move(error), {}, KelvType::externalType());
  }
  TypedNodeCreator::ExpressionList arguments;
  if (mode == 0) {
    arguments.push_back(context_.createFreshInternalMemberAccess(cloneAs<Expression>(value)));
  } else {
    arguments.push_back(context_.createUnsafeCast(cloneAs<Expression>(value), KelvType::stringType()));
  }
  arguments.push_back(targetName(target, scope));
  return nodes_.createMethodCall(failure, std::move(arguments), scope);
}

// The target's name as the failure message writes it: read from its descriptor when generic.
MainAstTransformPhase::ExpressionPtr MainAstTransformPhase::targetName(
    const KelvType& target, const std::weak_ptr<symbol_table::Scope>& scope) {
  if (typeUtils_.containsGenericParameter(target)) return rtti_.createTypeName(target, scope, enclosingFunctions_);
  return nodes_.createStringLiteral(target.toString(), scope);
}

// function <null cast failure>(from, to) { throw createNullCastErrException(from, to); }: one body
// for every cast out of an optional type, so that a cast's own text is the test and one short
// call on its failing path. Null without the library.
MainAstTransformPhase::SymbolPtr MainAstTransformPhase::nullCastFailureFunction() {
  if (nullCastFailure_ || !libraryIncluded_) return nullCastFailure_;
  SymbolPtr create = stdlib_.getCreateNullCastErrException();
  if (!create) return nullptr;
  CommitCallback commit;
  nullCastFailure_ = context_.addThrowingFunction(
      {KelvType::stringType(), KelvType::stringType()},
      [&](TransformationHelper::ExpressionList parameters, const TransformationHelper::ScopeRef& scope)
          -> ExpressionPtr { return nodes_.createMethodCall(create, std::move(parameters), scope); },
      commit);
  commits_.push_back(std::move(commit));
  return nullCastFailure_;
}

MainAstTransformPhase::ExpressionPtr MainAstTransformPhase::throwingCall(ExpressionPtr exception) {
  const auto scope = exception->scope;
  TypedNodeCreator::ExpressionList arguments;
  arguments.push_back(std::move(exception));
  return nodes_.createMethodCall(throwerFunction(), std::move(arguments), scope);
}

// function <throw>(e) { throw e; }: a throw where only an expression may stand. Made once,
// inserted into the program-wide internal class after the walk.
MainAstTransformPhase::SymbolPtr MainAstTransformPhase::throwerFunction() {
  if (thrower_) return thrower_;
  const KelvType parameterType = libraryIncluded_ ? stdlib_.getExceptionType() : KelvType::externalType();
  CommitCallback commit;
  thrower_ = context_.addThrowingFunction(
      {parameterType},
      [](TransformationHelper::ExpressionList parameters, const TransformationHelper::ScopeRef&) {
        return std::move(parameters.front());
      },
      commit);
  commits_.push_back(std::move(commit));
  return thrower_;
}

}  // namespace kelv::frontend
