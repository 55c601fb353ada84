// Assignments and increments: compound operators spelled out where the result needs a
// conversion (narrow integers, bool, properties), property writes turned into setter calls,
// and the target's operands evaluated before the value, as JavaScript does.
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/steps/main/main_phase_impl.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

namespace {

bool isSmallIntegral(const KelvType& type) {
  return type == KelvType::intType() || type == KelvType::unsignedIntType() || type == KelvType::byteType() ||
         type == KelvType::signedByteType() || type == KelvType::shortType() || type == KelvType::unsignedShortType() ||
         type == KelvType::charType();
}

// Reading it twice, or after other code ran, gives the same value.
bool isStableOperand(const Expression& expression) {
  switch (expression.nodeKind()) {
    case NodeKind::ThisExpression:
    case NodeKind::SuperExpression:
    case NodeKind::NumericLiteral:
    case NodeKind::StringLiteral:
    case NodeKind::CharLiteral:
    case NodeKind::BooleanLiteral:
    case NodeKind::NullLiteral:
    case NodeKind::UndefinedLiteral:
      return true;
    default:
      return false;
  }
}

// A class, module or enumeration named as the object of a member access: not a value to hold.
bool namesDeclaration(const Expression& expression) {
  if (ga::getTypeOrNone(expression).getTag() == KelvType::ModuleType) return true;
  if (expression.nodeKind() != NodeKind::Identifier && expression.nodeKind() != NodeKind::MemberExpression) {
    return false;
  }
  return symbol_table::asMembered(ga::getSymbol(expression).get()) != nullptr;
}

void repointToSetter(Expression& target) {
  ga::SymbolPtr symbol = ga::getSymbol(target);
  if (auto* pair = dynamic_cast<symbol_table::GetterAndSetter*>(symbol.get())) ga::setSymbol(target, pair->setter);
}

}  // namespace

void MainAstTransformPhase::visit(AssignmentExpression& node) {
  ExpressionPtr* slot = slotOf(node);
  // The target's operands are evaluated before the value: when the value needs statements
  // of its own, the operands are held in temporaries declared before them.
  visitChildExpression(node.left);
  StatementList valueStatements = visitCollectingPending(node.right);
  if (!valueStatements.empty() && node.left) pinTargetOperands(*node.left, false);
  appendPending(std::move(valueStatements));
  if (!slot || !node.left || !node.right) return;
  const bool leftIsProperty = modifiers_.isPropertyAccess(*node.left);
  const KelvType leftType = ga::getTypeOrNone(*node.left);
  KelvType valueType = leftType;
  if (node.op != AssignmentExpression::Assign) {
    const bool coalescing = node.op == AssignmentExpression::NullCoalescingAssign;
    if (expandCompound(node, leftIsProperty) && !coalescing) valueType = leftType.stripOptional();
  } else if (leftIsProperty) {
    conversions_.convert(node.right, leftType, &pending_, kConvertNoFlags);
    pending_.push_back(context_.storeInTemp(node.right, leftType));
  }
  conversions_.convert(node.right, valueType, &pending_, kCoerceSameType);
  if (leftIsProperty) writeProperty(node, *slot);
}

void MainAstTransformPhase::pinTargetOperands(Expression& target, bool onlyWhenNotSimple) {
  auto* member = nodeAs<MemberExpression>(&target);
  if (!member) return;
  auto pin = [&](ExpressionPtr& operand) {
    if (!operand || isStableOperand(*operand) || namesDeclaration(*operand)) return;
    if (onlyWhenNotSimple && utils_.isNonPropertyIdentifier(*operand)) return;
    pending_.push_back(context_.storeInTemp(operand));
  };
  pin(member->object);
  if (member->computed) pin(member->property);
}

MainAstTransformPhase::ExpressionPtr MainAstTransformPhase::readOfTarget(Expression& target, bool isProperty) {
  if (!isProperty) {
    if (const auto held = transformation_annotation::getExpressionValue(target)) {
      ExpressionPtr read = nodes_.createSymbolIdentifierExpression(*held, target.scope);
      ga::setType(*read, ga::getTypeOrNone(target));
      return read;
    }
  }
  ExpressionPtr read = cloneAs<Expression>(target);
  read->parent = nullptr;
  if (isProperty) {
    context_.convertPropertyReadToGetterCall(read);
    repointToSetter(target);
  }
  return read;
}

// a op= b becomes a = a op b where the result needs the conversion a plain assignment gets.
bool MainAstTransformPhase::expandCompound(AssignmentExpression& node, bool leftIsProperty) {
  const KelvType leftType = ga::getTypeOrNone(*node.left);
  // Array elements read as T+ (the index may be out of range); the sum is still a T.
  const KelvType unwrapped = wrappers_.unwrapIfWrapped(leftType.stripOptional());
  const KelvType rightType = ga::getTypeOrNone(*node.right);
  // An element read before the value ran is combined from that read, whatever its type.
  const bool readBefore = !leftIsProperty && transformation_annotation::getExpressionValue(*node.left);
  const bool applies = leftIsProperty || readBefore || isSmallIntegral(unwrapped) ||
                       unwrapped == KelvType::boolType() ||
                       (unwrapped == KelvType::doubleType() && rightType.isExternal());
  if (!applies) return false;
  const std::uint32_t binaryOp = parser::compoundAssignmentBinaryOperator(node.op);
  const KelvType resultType = utils_.binaryOperatorResultType(binaryOp, leftType, rightType);
  // The target is read and written: its object and index are evaluated once.
  pinTargetOperands(*node.left, true);
  node.op = AssignmentExpression::Assign;
  ExpressionPtr value = std::move(node.right);
  ExpressionPtr read = readOfTarget(*node.left, leftIsProperty);
  auto binary = nodes_.createBinaryExpression(binaryOp, std::move(read), std::move(value), resultType);
  const auto operandTypes = utils_.binaryOperandTypes(*binary);
  conversions_.convert(binary->left, operandTypes.first, &pending_, kConvertNoFlags);
  conversions_.convert(binary->right, operandTypes.second, &pending_, kConvertNoFlags);
  binary->parent = &node;
  node.right = std::move(binary);
  conversions_.multiplyExactly(node.right);
  if (isExpressionValueUsed(&node)) pending_.push_back(context_.storeInTemp(node.right));
  return true;
}

// o.p = v becomes the setter call o.p(v); where the value is used, the call goes before the
// statement and the value (held in a temporary) stays.
void MainAstTransformPhase::writeProperty(AssignmentExpression& node, ExpressionPtr& slot) {
  const bool used = isExpressionValueUsed(&node);
  if (used && node.right->nodeKind() != NodeKind::Identifier) pending_.push_back(context_.storeInTemp(node.right));
  ExpressionPtr value = used ? cloneAs<Expression>(*node.right) : nullptr;
  repointToSetter(*node.left);
  context_.convertToSetterCall(slot);
  if (!used) return;
  Node* parent = slot->parent;
  pending_.push_back(nodes_.createExpressionStatement(std::move(slot)));
  value->parent = parent;
  slot = std::move(value);
}

void MainAstTransformPhase::visit(UpdateExpression& node) {
  visitChildren(node);
  ExpressionPtr* slot = slotOf(node);
  if (!slot || !node.argument) return;
  const KelvType unwrapped = wrappers_.unwrapIfWrapped(ga::getTypeOrNone(*node.argument).stripOptional());
  const bool isProperty = modifiers_.isPropertyAccess(*node.argument);
  if (!isSmallIntegral(unwrapped) && !isProperty) return;
  pinTargetOperands(*node.argument, true);
  if (!node.prefix && isExpressionValueUsed(&node)) {
    rewritePostfixUpdate(node, *slot, unwrapped, isProperty);
  } else {
    rewritePrefixUpdate(node, *slot, unwrapped, isProperty);
  }
}

// ++x becomes x = x + 1, converted to x's type.
void MainAstTransformPhase::rewritePrefixUpdate(UpdateExpression& node, ExpressionPtr& slot, const KelvType& unwrapped,
                                                bool isProperty) {
  const bool used = isExpressionValueUsed(&node);
  const KelvType updateType = ga::getTypeOrNone(node).stripOptional();
  Node* parent = node.parent;
  LocationInfo location = Node::releaseLocation(node);
  ExpressionPtr read = readOfTarget(*node.argument, isProperty);
  const std::uint32_t op = node.op == UpdateExpression::Increment ? BinaryExpression::Add : BinaryExpression::Sub;
  auto step = nodes_.createCompoundStep(op, std::move(node.argument), std::move(read), unwrapped);
  conversions_.convert(step->right, updateType, &pending_, kCoerceSameType);
  ga::setType(*step, updateType);
  ga::setType(*step->left, updateType);
  if (!isProperty) {
    Node::setLocation(location, *step);
    step->parent = parent;
    slot = std::move(step);
    return;
  }
  ExpressionPtr value;
  if (used) {
    pending_.push_back(context_.storeInTemp(step->right));
    value = cloneAs<Expression>(*step->right);
  }
  ExpressionPtr call = std::move(step);
  call->parent = parent;
  context_.convertToSetterCall(call);
  Node::setLocation(location, *call);
  if (used) {
    pending_.push_back(nodes_.createExpressionStatement(std::move(call)));
    value->parent = parent;
    slot = std::move(value);
  } else {
    slot = std::move(call);
  }
}

// y = x++ becomes var t = x; x = t + 1; y = t.
void MainAstTransformPhase::rewritePostfixUpdate(UpdateExpression& node, ExpressionPtr& slot, const KelvType& unwrapped,
                                                 bool isProperty) {
  const KelvType operandType = ga::getTypeOrNone(*node.argument);
  const KelvType updateType = ga::getTypeOrNone(node).stripOptional();
  Node* parent = node.parent;
  LocationInfo location = Node::releaseLocation(node);
  ExpressionPtr read = readOfTarget(*node.argument, isProperty);
  TempVariable old = nodes_.createTempVariable(std::move(read), operandType, node.scope);
  ExpressionPtr current = cloneAs<Expression>(*old.identifier);
  conversions_.convert(current, unwrapped, &pending_, kConvertNoFlags);
  const std::uint32_t op = node.op == UpdateExpression::Increment ? BinaryExpression::Add : BinaryExpression::Sub;
  auto step = nodes_.createCompoundStep(op, std::move(node.argument), std::move(current), unwrapped);
  conversions_.convert(step->right, updateType, &pending_, kCoerceSameType);
  ga::setType(*step, updateType);
  ga::setType(*step->left, updateType);
  ExpressionPtr write = std::move(step);
  if (isProperty) context_.convertToSetterCall(write);
  Node::setLocation(location, *write);
  pending_.push_back(std::move(old.statement));
  pending_.push_back(nodes_.createExpressionStatement(std::move(write)));
  old.identifier->parent = parent;
  slot = std::move(old.identifier);
}

}  // namespace kelv::frontend
