/*
 * Works out the result type of operators from their operand types and reports operands that do not
 * fit. Bitwise and shift operators, plain or compound, go through one path: wrappers and enums are
 * reduced to their underlying types, bool operands branch off, and the rest are compared with a
 * row of expected types. Conversion questions go to the shared rules object, and a failed check
 * returns what the reporting call yields. Some paths return the error type without reporting, and
 * char arithmetic uses the none type to say that its rule does not apply.
 */
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/primitive_conversions.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/operators.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::AssignmentExpression;
using parser::BinaryExpression;
using parser::NodeKind;

bool isShift(std::uint32_t op) {
  return op == BinaryExpression::LeftShift || op == BinaryExpression::RightShift ||
         op == BinaryExpression::UnsignedRightShift;
}

bool isPlainBitwise(std::uint32_t op) {
  return op == BinaryExpression::BitAnd || op == BinaryExpression::BitOr || op == BinaryExpression::BitXor;
}

// Lets a report be made even when the operand node is absent.
const common::SourceLocation& locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLocation() : common::SourceLocation::emptyLocation();
}

}  // namespace

// A shift count is expected as unsigned int, and >>> also takes and yields unsigned int on the
// left. Callers recognise an operator outside this table by the error type in result.
BitwiseOperandTypes bitwiseOperandTypes(std::uint32_t op) {
  if (isPlainBitwise(op)) return {KelvType::intType(), KelvType::intType(), KelvType::intType()};
  if (op == BinaryExpression::LeftShift || op == BinaryExpression::RightShift)
    return {KelvType::intType(), KelvType::unsignedIntType(), KelvType::intType()};
  if (op == BinaryExpression::UnsignedRightShift)
    return {KelvType::unsignedIntType(), KelvType::unsignedIntType(), KelvType::unsignedIntType()};
  return {KelvType::errorType(), KelvType::errorType(), KelvType::errorType()};
}

KelvType TypeCheckHelper::checkOperatorOperands(parser::Node& node, const KelvType& leftType, const KelvType& rightType,
                                                common::ErrorReporter& reporter) {
  const bool isBinary = node.nodeKind() == NodeKind::BinaryExpression;
  if (!isBinary && node.nodeKind() != NodeKind::AssignmentExpression) return KelvType::errorType();
  parser::Expression* leftNode = nullptr;
  parser::Expression* rightNode = nullptr;
  // A placeholder only: both branches below overwrite it.
  std::uint32_t op = BinaryExpression::Add;
  if (isBinary) {
    auto& binary = static_cast<BinaryExpression&>(node);
    op = binary.op;
    leftNode = binary.left.get();
    rightNode = binary.right.get();
  } else {
    auto& assignment = static_cast<AssignmentExpression&>(node);
    // Reduces a compound assignment to its binary operator, so that x &= y is checked by the same
    // row as x & y.
    op = parser::compoundAssignmentBinaryOperator(assignment.op);
    leftNode = assignment.left.get();
    rightNode = assignment.right.get();
  }
  if (leftNode == nullptr || rightNode == nullptr) return KelvType::errorType();
  // The unwrapped copies serve the checks; leftType and rightType stay as written for the enum
  // message and for the result of a compound assignment.
  KelvType l = wrappers_->unwrapIfWrapped(leftType);
  KelvType r = wrappers_->unwrapIfWrapped(rightType);
  // Has to run before enums are replaced by their underlying types, after which two different
  // enums could look alike. Two operands of the same enum, or an enum with a number, pass on.
  if (l.getTag() == KelvType::Enum && r.getTag() == KelvType::Enum && l != r) {
    return reporter.report(diag::TypeMismatch, {locationOf(leftNode)}, arg::type1(leftType.toString()),
                           arg::type2(rightType.toString()));
  }
  if (l.getTag() == KelvType::Enum) l = KelvType(l.getEnumUnderlyingType());
  if (r.getTag() == KelvType::Enum) r = KelvType(r.getEnumUnderlyingType());
  // For a compound assignment only the left side selects the bool rules, since the result must go
  // back into it. With an int n, n &= flag therefore continues below and the bool is tested
  // against the row's int.
  if (l.isPrimitiveId(BoolKind) || (isBinary && r.isPrimitiveId(BoolKind))) {
    KelvType result = checkBoolBitwiseOperands(node, l, r, *leftNode, *rightNode, reporter, op, isBinary);
    // A successful compound assignment has the type of its target, including any wrapper that was
    // removed for the check.
    return isBinary || result.isError() ? result : leftType;
  }
  const BitwiseOperandTypes row = bitwiseOperandTypes(op);
  // An operator that is neither bitwise nor shift ends here with no report from this method.
  if (row.result.isError()) return KelvType::errorType();
  // The operands convert as JavaScript converts them (to a 32-bit integer): any integral
  // value that can be cast to the operand type is accepted (x >>> 2 with an int x, x << n
  // with an int n, u & 255 with an unsigned int u). The row's result types stay.
  auto accepts = [&](const KelvType& operand, const KelvType& expected) {
    if (rules_->isImplicitlyConvertible(operand, expected)) return true;
    const KelvType resolved = operand.resolveTypeList();
    // The integral test limits the cast fallback; without it, any operand with a permitted
    // explicit cast to the expected type would be accepted.
    return isIntegralType(resolved) && rules_->checkExplicitCast(resolved, expected);
  };
  // The left operand is tested first and a failure returns at once, so one operator gives at most
  // one conversion error here.
  if (!accepts(l, row.left)) return rules_->reportConversionError(l, row.left, locationOf(leftNode), reporter);
  if (!accepts(r, row.right)) return rules_->reportConversionError(r, row.right, locationOf(rightNode), reporter);
  // For an accepted byte b, b << 1 has type int from the row, while b <<= 1 keeps the type byte.
  return isBinary ? row.result : leftType;
}

// Entered when the left operand is bool, or for a binary operator when either one is. The operands
// may thus still differ, and each form checks them in its own way.
KelvType TypeCheckHelper::checkBoolBitwiseOperands(parser::Node& node, const KelvType& left, const KelvType& right,
                                                   parser::Expression& leftNode, parser::Expression& rightNode,
                                                   common::ErrorReporter& reporter, std::uint32_t op, bool isBinary) {
  if (isPlainBitwise(op)) {
    if (isBinary) {
      // Both sides are tested because only one is known to be bool: in flag & 1 the left passes
      // and the int on the right is then tested against bool.
      if (!rules_->isImplicitlyConvertible(left, KelvType::boolType()))
        return rules_->reportConversionError(left, KelvType::boolType(), leftNode.getLocation(), reporter);
      if (!rules_->isImplicitlyConvertible(right, KelvType::boolType()))
        return rules_->reportConversionError(right, KelvType::boolType(), rightNode.getLocation(), reporter);
      return KelvType::boolType();
    }
    // The target is already bool here, so only the assigned value needs to convert.
    if (!rules_->isImplicitlyConvertible(right, left))
      return rules_->reportConversionError(right, left, rightNode.getLocation(), reporter);
    return left;
  }
  if (isShift(op)) {
    // Shifts have no bool form. The message shows the binary operator's text even for a compound
    // assignment, because op was mapped earlier.
    return reporter.report(diag::OperatorTypeMismatch, {node.getLocation()},
                           arg::operator_(parser::binaryOperatorText(op)), arg::type("bool"));
  }
  return KelvType::errorType();
}

KelvType TypeCheckHelper::checkNullCoalescing(parser::BinaryExpression& node, const KelvType& leftType,
                                              const KelvType& rightType, common::ErrorReporter& reporter) {
  // The tag alone decides, so there is no separate exemption for external types as there is in the
  // ?= check.
  if (leftType.getTag() != KelvType::Optional)
    return reporter.report(diag::NullCoalescingOnPlain, {node.getLocation()});
  // The optional part is dropped because the right operand replaces a missing value: an optional
  // string with a string on the right is compared as string and string.
  const KelvType inner = leftType.stripOptional();
  KelvType common = rules_->commonConversion(inner, rightType, ConversionOption::NoExternalFallback);
  if (!common.isError()) return common;
  return rules_->reportNoCommonConversion(inner, rightType, "??", node.getLocation(), reporter);
}

KelvType TypeCheckHelper::checkNullCoalescingAssignment(parser::AssignmentExpression& node, const KelvType& targetType,
                                                        const KelvType& valueType, common::ErrorReporter& reporter) {
  // A target must be able to hold a missing value, or be external, for a default assignment to
  // make sense.
  if (!targetType.isExternal() && targetType.getTag() != KelvType::Optional)
    return reporter.report(diag::DefaultAssignTarget, {locationOf(node.left.get())});
  // The value is compared with the full target type, and that type, optional part included, is the
  // result.
  if (rules_->isImplicitlyConvertible(valueType, targetType)) return targetType;
  return rules_->reportConversionError(valueType, targetType, locationOf(node.right.get()), reporter);
}

KelvType TypeCheckHelper::typeOfInstanceOf(parser::BinaryExpression& node, common::ErrorReporter& reporter) {
  const KelvType right = node.right ? global_annotation::getTypeOrError(*node.right) : KelvType::errorType();
  // An external type is accepted by its type alone, before any symbol is needed.
  if (right.isExternal()) return KelvType::boolType();
  if (node.right) {
    const auto& symbol = global_annotation::getSymbol(*node.right);
    // The operand must name a type. A variable holding a class instance has a symbol of another
    // kind and is refused, as is an optional class type.
    if (symbol &&
        (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind ||
         symbol->kind == symbol_table::GenericParameterKind) &&
        right.getTag() != KelvType::Optional)
      return KelvType::boolType();
  }
  return reporter.report(diag::InstanceofOperand, {node.getLocation()});
}

KelvType TypeCheckHelper::typeOfCharArithmetic(std::uint32_t op, const KelvType& leftType, const KelvType& rightType,
                                               parser::Expression& rightNode, common::ErrorReporter& reporter) {
  // None, unlike the error type, tells the caller that this rule has no opinion and nothing was
  // reported.
  if (op != BinaryExpression::Add && op != BinaryExpression::Sub) return KelvType::noneType();
  const bool leftChar = leftType == KelvType::charType();
  const bool rightChar = rightType == KelvType::charType();
  if (!leftChar && !rightChar) return KelvType::noneType();
  // With two chars this picks the right one. The other operand must convert to unsigned short, so
  // a char with an unsigned short gives char in either order.
  const KelvType& other = leftChar ? rightType : leftType;
  if (rules_->isImplicitlyConvertible(other, KelvType::unsignedShortType())) return KelvType::charType();
  return rules_->reportConversionError(rightType, leftType, rightNode.getLocation(), reporter);
}

KelvType TypeCheckHelper::narrowOrWideResult(parser::BinaryExpression& node, const KelvType& leftType,
                                             const KelvType& rightType, const KelvType& narrow, const KelvType& wide) {
  // Recorded before the result is chosen, so the node carries its operand types in both cases.
  annotation::setBinExprOperandTypes(node, leftType, rightType);
  auto isLiteral = [](const std::unique_ptr<parser::Expression>& operand) {
    // Only a bare literal counts: in x + -1 the right operand is a unary expression, so it does
    // not qualify.
    return operand && operand->nodeKind() == NodeKind::NumericLiteral;
  };
  // With narrow int and wide double, an int variable and the literal 2 give int, while two int
  // variables give double.
  if ((leftType == narrow && isLiteral(node.right)) || (rightType == narrow && isLiteral(node.left))) return narrow;
  return wide;
}

namespace {

// Shared base of the arithmetic and relational tests. Bool passes here, and the arithmetic test
// removes it itself.
bool isOperandTypeExceptBool(const KelvType& type) {
  const std::uint32_t tag = type.getTag();
  if (tag == KelvType::Struct || tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray) return false;
  if (type.isArray() || tag == KelvType::GenericParameter) return false;
  // A callable passes only if it is external or returns something external.
  if (tag == KelvType::Callable && !type.isExternalOrReturnsExternal()) return false;
  return !type.isVoid();
}

}  // namespace

bool TypeCheckHelper::isArithmeticOperandType(const KelvType& type) {
  return !type.isPrimitiveId(BoolKind) && isOperandTypeExceptBool(type);
}

bool TypeCheckHelper::isRelationalOperandType(const KelvType& type) { return isOperandTypeExceptBool(type); }

bool TypeCheckHelper::isPrimitiveArrayOrCallable(const KelvType& type) {
  return type.isPrimitive() || type.isArray() || type.getTag() == KelvType::Callable;
}

}  // namespace kelv::frontend
