// Unary, binary, logical, update, conditional, sequence and cast expressions.
#include "common/internal_error.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/for_in_each_validator.h"
#include "frontend/check/numeric_literals.h"
#include "frontend/check/primitive_conversions.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

using parser::BinaryExpression;
using type_store::setType;

namespace {

// Operand slots may be empty, so the enclosing node's location stands in for a missing operand.
const common::SourceLocation& locationOf(const std::unique_ptr<parser::Expression>& slot,
                                         const parser::Node& fallback) {
  return slot ? slot->getLocation() : fallback.getLocation();
}

using parser::isArithmeticOperator;
using parser::isBitwiseOperator;
using parser::isComparisonOperator;
using parser::isRelationalOperator;

// The narrow result of an arithmetic operator between `int` and a smaller type, when a literal meets it.
const KelvType* narrowTypeFor(const KelvType& other, const KelvType** wide) {
  // Their addresses leave through the out parameter, so these references must outlive the call;
  // locals would dangle.
  static const KelvType& intWide = KelvType::intType();
  static const KelvType& longWide = KelvType::longType();
  static const KelvType& charWide = KelvType::charType();
  // On a match the function returns the address of the caller's own argument, which must therefore
  // stay alive while the result is used. The out parameter is written only on a match: short gives
  // narrow short and wide int.
  if (other == KelvType::byteType() || other == KelvType::signedByteType() || other == KelvType::shortType() ||
      other == KelvType::unsignedShortType()) {
    *wide = &intWide;
    return &other;
  }
  // Here the wide choice is long rather than int, as int cannot hold the upper half of the
  // unsigned range.
  if (other == KelvType::unsignedIntType()) {
    *wide = &longWide;
    return &other;
  }
  // For char both candidates are char, so choosing narrow or wide makes no difference.
  if (other == KelvType::charType()) {
    *wide = &charWide;
    return &other;
  }
  return nullptr;
}

}  // namespace

KelvType TypeCheckerImpl::visitWithResult(parser::UnaryExpression& node) {
  const KelvType operand = typeOfExpression(node.argument);
  if (operand.isError()) return operand;
  auto* literal = parser::nodeAs<parser::NumericLiteral>(node.argument);
  // A minus directly on a numeric literal is typed together with the literal, not from the type
  // the operand got on its own.
  if (node.op == parser::UnaryExpression::Minus && literal) {
    return typeOfNumericLiteral(*literal, true);
  }
  // An operator past the known range is an internal error rather than a user's mistake. It must be
  // caught before the switch, whose default branch would report it as typeid.
  if (node.op > parser::UnaryExpression::Typeid) common::throwInternalError(diag::UnknownUnaryOperator);
  // Read only when reporting: reading a parsed node's location makes its record.
  const auto at = [&]() -> const common::SourceLocation& { return locationOf(node.argument, node); };
  switch (node.op) {
    case parser::UnaryExpression::Plus:
    case parser::UnaryExpression::Minus: {
      const KelvType unwrapped = wrappers.unwrapIfWrapped(operand);
      // Types in the table keep their own unwrapped type, so this lookup has to come before the
      // string and bool case, which turns into int.
      if (primitiveTypeTableHas(kUnaryOperandKey, unwrapped.toString())) return unwrapped;
      if (unwrapped.isPrimitiveId(StringKind) || unwrapped.isPrimitiveId(BoolKind)) {
        annotation::getOrCreateExpressionInfo(node);
        return KelvType::intType();
      }
      return reporter.report(diag::OperatorTypeMismatch, {at()}, arg::operator_(parser::unaryOperatorText(node.op)),
                             arg::type(operand.toMessageString()));
    }
    case parser::UnaryExpression::BitNot: {
      const KelvType unwrapped = wrappers.unwrapIfWrapped(operand);
      // An accepted operand gives int whatever its own type, unlike unary plus and minus.
      if (primitiveTypeTableHas(kUnaryNotOperandKey, unwrapped.toString())) return KelvType::intType();
      return reporter.report(diag::OperatorTypeMismatch, {at()}, arg::operator_("~"),
                             arg::type(operand.toMessageString()));
    }
    case parser::UnaryExpression::Not:
      if (conversionRules->isImplicitlyConvertible(operand, KelvType::boolType())) return KelvType::boolType();
      conversionRules->reportConversionError(operand, KelvType::boolType(), at(), reporter);
      return KelvType::errorType();
    case parser::UnaryExpression::Delete:
      // Only an external operand can be deleted, and the expression then has type bool.
      if (operand.isExternal()) return KelvType::boolType();
      return reporter.report(diag::DeleteOperand, {at()});
    case parser::UnaryExpression::Typeof:
      return KelvType::stringType();
    default:
      return reporter.report(diag::TypeidOperator, {node.getLocation()});
  }
}

// Both operands are visited before either error is looked at, so mistakes on both sides are
// reported in one pass. The operator groups are then tried in turn, each returning its own result.
KelvType TypeCheckerImpl::visitWithResult(parser::BinaryExpression& node) {
  const KelvType left0 = typeOfExpression(node.left);
  const KelvType right0 = typeOfExpression(node.right);
  if (left0.isError() || right0.isError()) return KelvType::errorType();
  const std::string& operatorText = parser::binaryOperatorTextOfNode(node);
  if (isArithmeticOperator(node.op)) {
    const KelvType left = wrappers.unwrapIfWrapped(left0);
    const KelvType right = wrappers.unwrapIfWrapped(right0);
    // The test uses the unwrapped type, while the message names the operand's type before
    // unwrapping.
    if (!TypeCheckHelper::isArithmeticOperandType(left)) {
      return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                             arg::type(left0.toMessageString()));
    }
    if (!TypeCheckHelper::isArithmeticOperandType(right)) {
      return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                             arg::type(right0.toMessageString()));
    }
    auto mixed = [&](const KelvType& a, const KelvType& b) {
      return (left == a && right == b) || (left == b && right == a);
    };
    // For these signed and unsigned pairs of equal width neither type can hold the other's values,
    // so the result is int, in either operand order. The operands are recorded with their own
    // types.
    if (mixed(KelvType::byteType(), KelvType::signedByteType()) ||
        mixed(KelvType::shortType(), KelvType::unsignedShortType())) {
      annotation::setBinExprOperandTypes(node, left, right);
      return KelvType::intType();
    }
    const KelvType left1 = left.resolveTypeList();
    const KelvType right1 = right.resolveTypeList();
    const KelvType* wide = nullptr;
    const KelvType* narrow = nullptr;
    // The int operand is looked for on the left, then on the right. For short + int the first test
    // fails and the second gives narrow short, wide int. For int + int both calls return null and
    // the general rules below decide.
    if (left1 == KelvType::intType()) narrow = narrowTypeFor(right1, &wide);
    if (!narrow && right1 == KelvType::intType()) narrow = narrowTypeFor(left1, &wide);
    if (narrow) return helper->narrowOrWideResult(node, left1, right1, *narrow, *wide);
    // Among the arithmetic operators only + accepts a string.
    if (node.op != BinaryExpression::Add && (left.isPrimitiveId(StringKind) || right.isPrimitiveId(StringKind))) {
      return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                             arg::type("string"));
    }
    // One direction is enough; the pair is refused only when neither operand converts to the
    // other.
    const bool rightToLeft = conversionRules->isImplicitlyConvertible(right, left);
    const bool leftToRight = conversionRules->isImplicitlyConvertible(left, right);
    if (!rightToLeft && !leftToRight) {
      return conversionRules->reportConversionError(right, left, locationOf(node.right, node), reporter);
    }
    if (node.right) {
      KelvType charResult = helper->typeOfCharArithmetic(node.op, left, right, *node.right, reporter);
      // A none result means the char rules do not apply, and typing goes on with the general ones.
      if (!charResult.isNone()) {
        annotation::setBinExprOperandTypes(node, left, right);
        return charResult;
      }
    }
    KelvType resultType;
    // External outranks the numeric types. In the last branch the operand that the other converts
    // to wins, and the left one is taken when both directions work.
    if (left.isExternalOrReturnsExternal() || right.isExternalOrReturnsExternal()) {
      resultType = KelvType::externalType();
    } else if (right1 == KelvType::doubleType()) {
      resultType = KelvType::doubleType();
    } else {
      resultType = rightToLeft ? left : right;
    }
    if (!resultType.isNone() && !resultType.isError()) {
      // A quotient of two ints need not be whole, so int / int becomes a type list of int and
      // double. This happens before the operand types are recorded, so they carry the list too.
      if (node.op == BinaryExpression::Div && !resultType.isExternal() && resultType != KelvType::doubleType()) {
        resultType = TypeCreator::typeListWithLast(resultType, KelvType::doubleType());
      }
      annotation::setBinExprOperandTypes(node, resultType, resultType);
    }
    return resultType;
  }
  if (isComparisonOperator(node.op)) {
    // Ordering operators put this extra demand on their operands; the other comparisons need only
    // the convertibility test below.
    if (isRelationalOperator(node.op)) {
      const KelvType left1 = wrappers.unwrapIfWrapped(left0.resolveTypeList());
      const KelvType right1 = wrappers.unwrapIfWrapped(right0.resolveTypeList());
      if (!TypeCheckHelper::isRelationalOperandType(left1)) {
        return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                               arg::type(left0.toMessageString()));
      }
      if (!TypeCheckHelper::isRelationalOperandType(right1)) {
        return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                               arg::type(right0.toMessageString()));
      }
    }
    bool comparable = conversionRules->isImplicitlyConvertible(left0, right0) ||
                      conversionRules->isImplicitlyConvertible(right0, left0);
    if (!comparable) {
      KelvType left2 = wrappers.unwrapIfWrapped(left0);
      KelvType right2 = wrappers.unwrapIfWrapped(right0);
      const bool leftEnum = left2.getTag() == KelvType::Enum;
      const bool rightEnum = right2.getTag() == KelvType::Enum;
      // A second try is made only when exactly one side is an enum, by replacing it with its
      // underlying type: an enum over int can then meet an int. Two different enums do not get
      // this second chance.
      if (leftEnum != rightEnum) {
        if (leftEnum) left2 = left2.getEnumUnderlyingType();
        if (rightEnum) right2 = right2.getEnumUnderlyingType();
        comparable = conversionRules->isImplicitlyConvertible(left2, right2) ||
                     conversionRules->isImplicitlyConvertible(right2, left2);
      }
    }
    // The mismatch is reported, yet the result stays bool, so the enclosing expression can be
    // checked without follow-up errors.
    if (!comparable) conversionRules->reportConversionError(right0, left0, locationOf(node.right, node), reporter);
    return KelvType::boolType();
  }
  if (isBitwiseOperator(node.op)) return helper->checkOperatorOperands(node, left0, right0, reporter);
  if (node.op == BinaryExpression::NullCoalescing) return helper->checkNullCoalescing(node, left0, right0, reporter);
  if (node.op == BinaryExpression::Instanceof) return helper->typeOfInstanceOf(node, reporter);
  // By elimination the operator left here is `in`; a new operator that no group above claims would
  // land here too.
  return forInValidator->checkInOperator(left0, right0, node) ? KelvType::boolType() : KelvType::errorType();
}

KelvType TypeCheckerImpl::visitWithResult(parser::LogicalExpression& node) {
  const KelvType left = typeOfExpression(node.left);
  const KelvType right = typeOfExpression(node.right);
  if (left.isError() || right.isError()) return KelvType::errorType();
  // Only the left operand is tested for conversion to bool, and a failure is reported without
  // stopping the typing of the whole expression.
  if (!conversionRules->isImplicitlyConvertible(left, KelvType::boolType())) {
    reporter.report(diag::ImplicitBoolConversion, {locationOf(node.left, node)});
  }
  // The value is one of the operands, unconverted: their common type, else external.
  if (left.isPrimitiveId(BoolKind) && right.isPrimitiveId(BoolKind)) return right;
  // Operands without a common type make the result external instead of an error, because either
  // one may be the value.
  const KelvType common = conversionRules->commonConversion(left, right);
  if (common.isNone() || common.isError()) return KelvType::externalType();
  return common;
}

KelvType TypeCheckerImpl::visitWithResult(parser::UpdateExpression& node) {
  const KelvType operand = typeOfExpression(node.argument);
  if (operand.isError()) return operand;
  // The optional layer and the wrapper are removed just for the test. An accepted operand is
  // returned as it came, optional layer included.
  const KelvType unwrapped =
      wrappers.unwrapIfWrapped(operand.getTag() == KelvType::Optional ? operand.stripOptional() : operand);
  // bool, string and null have no successor, as their compound assignments are refused too.
  const bool countable =
      unwrapped.isExternal() || (unwrapped.isPrimitiveOrExternal() && !unwrapped.isVoid() && !unwrapped.isNull() &&
                                 !unwrapped.isPrimitiveId(BoolKind) && !unwrapped.isPrimitiveId(StringKind));
  if (countable) return operand;
  return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()},
                         arg::operator_(parser::updateOperatorText(node.op)), arg::type(operand.toMessageString()));
}

KelvType TypeCheckerImpl::visitWithResult(parser::AssignmentExpression& node) {
  const KelvType target = typeOfExpression(node.left);
  // The flag is copied and cleared before the right side is visited, since that side may hold an
  // index target of its own. In a[i] = b[j] = 1 the inner assignment raises and consumes the flag
  // for b[j], while the outer one relies on its copy for a[i].
  const bool indexTarget = pendingIndexTarget;
  const std::uint32_t indexKind = pendingIndexKind;
  pendingIndexTarget = false;
  const KelvType value = typeOfExpression(node.right);
  if (target.isError() || value.isError()) return KelvType::errorType();
  KelvType assigned = checkAssignmentOperands(node, target, value);
  // The optional treatment below concerns successful index stores; other targets and failures
  // leave here.
  if (assigned.isNone() || assigned.isError() || !indexTarget) return assigned;
  bool plainDictionaryStore = false;
  auto* member = parser::nodeAs<parser::MemberExpression>(node.left);
  if (node.op == parser::AssignmentExpression::Assign && member) {
    if (member->computed && member->object) {
      // This reads the type stored on the object node, so it has to come after the left side was
      // visited.
      const KelvType& objectType = global_annotation::getTypeOrError(*member->object);
      plainDictionaryStore =
          stdlib.isDictionaryType(objectType) ||
          (objectType.getTag() == KelvType::Optional && stdlib.isDictionaryType(objectType.stripOptional()));
    }
  }
  // A plain store such as d[k] = v into a dictionary, optional or not, keeps its types. A compound
  // one such as d[k] += 1 goes on and becomes optional.
  if (plainDictionaryStore) return assigned;
  // The left node's recorded type is overwritten with the optional form, so later readers of the
  // node see the same optional kind as the result.
  setType(*node.left, TypeCreator::makeOptional(target, indexKind));
  return TypeCreator::makeOptional(assigned, indexKind);
}

// The checks run from special to general and the first that applies decides, so their order is
// part of the rules. Success usually returns the target's type, as an assignment has the type of
// what it writes to.
KelvType TypeCheckerImpl::checkAssignmentOperands(parser::AssignmentExpression& node, const KelvType& target,
                                                  const KelvType& value) {
  using Op = parser::AssignmentExpression;
  const KelvType unwrappedTarget = wrappers.unwrapIfWrapped(target);
  const KelvType unwrappedValue = wrappers.unwrapIfWrapped(value.resolveTypeList());
  const std::string& operatorText = parser::assignmentOperatorText(node.op);
  const auto valueLocation = [&]() -> const common::SourceLocation& { return locationOf(node.right, node); };
  // This operator has its own rules in the helper and leaves before the literal range check, which
  // could otherwise report on the right side.
  if (node.op == Op::NullCoalescingAssign) return helper->checkNullCoalescingAssignment(node, target, value, reporter);
  // Result 0 accepts the literal and 1 rejects it; other values, such as the 2 used for a missing
  // right side, leave the decision to the rules below.
  const int range = node.right ? helper->checkNumericLiteralRange(target, *node.right, reporter) : 2;
  // Both groups are found by comparing enumerator positions, so the compound operators must stay
  // contiguous in the enum. One inserted in the middle would silently join the group.
  const bool arithmetic = node.op >= Op::AddAssign && node.op <= Op::ModAssign;
  const bool bitwise = node.op >= Op::BitAndAssign && node.op <= Op::UnsignedRightShiftAssign;
  if (arithmetic) {
    if (!TypeCheckHelper::isArithmeticOperandType(unwrappedTarget)) {
      return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                             arg::type(target.toMessageString()));
    }
    if (!TypeCheckHelper::isArithmeticOperandType(unwrappedValue)) {
      return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                             arg::type(value.toMessageString()));
    }
  }
  // The range result is acted on only after the arithmetic operand tests, so a fitting literal
  // cannot excuse a target that does not support the operator.
  if (range == 0) return target;
  if (range == 1) return KelvType::errorType();
  if (node.op != Op::Assign && node.op != Op::AddAssign &&
      (target.isPrimitiveId(StringKind) || value.isPrimitiveId(StringKind))) {
    // The message points at the value when that is the string, otherwise at the target.
    const common::SourceLocation& at = value.isPrimitiveId(StringKind) ? valueLocation() : locationOf(node.left, node);
    return reporter.report(diag::OperatorTypeMismatch, {at}, arg::operator_(operatorText), arg::type("string"));
  }
  // A callable that returns external is accepted here for an external target, before the general
  // conversion rules see it.
  if (target.isExternal() && value.getTag() == KelvType::Callable && value.returnsExternal()) {
    return KelvType::externalType();
  }
  // Wrapper structs pass this test because they unwrap to a primitive; other structs have no
  // arithmetic assignment.
  if (arithmetic && target.getTag() == KelvType::Struct && !wrappers.needsUnwrap(target)) {
    return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                           arg::type(target.toMessageString()));
  }
  // Bitwise assignments must branch off before the bool test below, which would refuse each
  // compound operator on a bool target; the helper judges them instead.
  if (bitwise) return helper->checkOperatorOperands(node, target, value, reporter);
  if (node.op != Op::Assign && target.isPrimitiveId(BoolKind)) {
    return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()}, arg::operator_(operatorText),
                           arg::type("bool"));
  }
  // Adding or subtracting an int keeps a char target a char, with no need for int to convert to
  // char. A char value skips this block and takes the ordinary conversion test.
  if ((node.op == Op::AddAssign || node.op == Op::SubAssign) && unwrappedTarget == KelvType::charType() &&
      unwrappedValue != KelvType::charType()) {
    if (unwrappedValue == KelvType::intType() ||
        conversionRules->isImplicitlyConvertible(value, KelvType::unsignedShortType())) {
      return target;
    }
    return conversionRules->reportConversionError(value, target, valueLocation(), reporter);
  }
  // Only the direction from value to target counts, unlike in binary expressions, where either one
  // will do.
  if (conversionRules->isImplicitlyConvertible(value, target)) return target;
  return conversionRules->reportConversionError(value, target, valueLocation(), reporter);
}

KelvType TypeCheckerImpl::visitWithResult(parser::ConditionalExpression& node) {
  typeOfExpression(node.test);
  const KelvType consequent = typeOfExpression(node.consequent);
  const KelvType alternate = typeOfExpression(node.alternate);
  if (consequent.isError() || alternate.isError()) return KelvType::errorType();
  // Unlike the logical operators, which fall back to external, an error from the common conversion
  // is reported here, with both branch types in the message.
  KelvType common = conversionRules->commonConversion(consequent, alternate);
  if (common.isError()) {
    return conversionRules->reportNoCommonConversion(consequent, alternate, "?:", node.getLocation(), reporter);
  }
  return common;
}

KelvType TypeCheckerImpl::visitWithResult(parser::SequenceExpression& node) {
  // The starting value is what an empty sequence returns. Otherwise each expression is visited and
  // the last one gives the type.
  KelvType last = KelvType::errorType();
  for (auto& expression : node.expressions) last = typeOfExpression(expression);
  return last;
}

KelvType TypeCheckerImpl::visitWithResult(parser::CastExpression& node) {
  // Type and operand are both visited before either error is returned, so each gets its checks; if
  // both failed, the target's error is the one passed on.
  const KelvType target = typeOf(node.type.get());
  const KelvType expression = typeOfExpression(node.expression);
  if (target.isError()) return target;
  if (expression.isError()) return expression;
  // Inside a nested function that returns external, casting `this` to external makes `this` itself
  // external. This must run before the ordinary cast check, which would leave the operand's class
  // type in place.
  if ((inClassBody || inConstructor || inMethod) && inNestedFunction && !returnTypeStack.empty() &&
      returnTypeStack.back().isExternal() && node.type) {
    const KelvType* stored = global_annotation::findType(*node.type);
    parser::Node* inner = node.expression ? stripGroupExpressions(node.expression.get()) : nullptr;
    if (stored && stored->isExternal() && inner && inner->nodeKind() == parser::NodeKind::ThisExpression) {
      // The walk rewrites each grouping layer and then the inner node, so that no layer keeps the
      // old type. For ((this)) it writes three types: two groups and `this`.
      for (parser::Node* each = node.expression.get(); each;) {
        setType(*each, KelvType::externalType());
        auto* group = parser::nodeAs<parser::GroupExpression>(each);
        if (!group) break;
        each = group->expression.get();
      }
      return KelvType::externalType();
    }
  }
  if (conversionRules->checkExplicitCast(expression, target)) {
    // Once the cast is accepted, an operand with a type list is settled on its resolved type.
    if (node.expression) setType(*node.expression, expression.resolveTypeList());
    return target;
  }
  return conversionRules->reportInvalidCast(expression, target, node, reporter);
}

}  // namespace kelv::frontend
