// Products of int and unsigned int: a double holds a product exactly only up to 2^53, and the
// low 32 bits of a larger one are lost when it is brought into its type. Such a product is the
// call of a helper that multiplies by 16-bit halves; the output runs on engines without
// Math.imul, so the helper is the program's own.
#include <algorithm>
#include <cmath>

#include "frontend/check/numeric_literals.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator_impl.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::BinaryExpression;
using parser::NodeKind;
using parser::UnaryExpression;

namespace {

constexpr double kUnbounded = INFINITY;
constexpr double kExact = 9007199254740992.0;  // 2^53

// The largest magnitude a value of an integer type of at most 32 bits has; unbounded otherwise.
double typeBound(const KelvType& type) {
  const auto range = integerRange(type);
  if (!range) return kUnbounded;
  return static_cast<double>(std::max(-range->first, range->second));
}

// A bound of the magnitude of an integer expression. Inside an expression a value is not yet
// brought into its type: a sum may pass it, and a product left as it is holds its exact value.
// Anything read or computed otherwise lies in its type's range.
double magnitude(const parser::Expression& expression) {
  switch (expression.nodeKind()) {
    case NodeKind::NumericLiteral: {
      const auto value =
          TransformationHelper::integerLiteralValue(static_cast<const parser::NumericLiteral&>(expression));
      return value ? std::fabs(static_cast<double>(*value)) : kUnbounded;
    }
    case NodeKind::GroupExpression: {
      const auto& group = static_cast<const parser::GroupExpression&>(expression);
      return group.expression ? magnitude(*group.expression) : kUnbounded;
    }
    case NodeKind::CastExpression: {
      // A cast between integer types converts: only a cast to the value's own type passes it on.
      const auto& cast = static_cast<const parser::CastExpression&>(expression);
      if (!cast.expression) return kUnbounded;
      return std::fmax(magnitude(*cast.expression), typeBound(ga::getTypeOrNone(expression)));
    }
    case NodeKind::SequenceExpression: {
      const auto& sequence = static_cast<const parser::SequenceExpression&>(expression);
      return sequence.expressions.empty() || !sequence.expressions.back() ? kUnbounded
                                                                          : magnitude(*sequence.expressions.back());
    }
    case NodeKind::LogicalExpression: {
      const auto& logical = static_cast<const parser::LogicalExpression&>(expression);
      if (!logical.left || !logical.right) return kUnbounded;
      return std::fmax(magnitude(*logical.left), magnitude(*logical.right));
    }
    case NodeKind::UnaryExpression: {
      const auto& unary = static_cast<const UnaryExpression&>(expression);
      if ((unary.op == UnaryExpression::Minus || unary.op == UnaryExpression::Plus) && unary.argument) {
        return magnitude(*unary.argument);
      }
      break;
    }
    case NodeKind::ConditionalExpression: {
      const auto& conditional = static_cast<const parser::ConditionalExpression&>(expression);
      if (!conditional.consequent || !conditional.alternate) return kUnbounded;
      return std::fmax(magnitude(*conditional.consequent), magnitude(*conditional.alternate));
    }
    case NodeKind::BinaryExpression: {
      const auto& binary = static_cast<const BinaryExpression&>(expression);
      if (!binary.left || !binary.right) return kUnbounded;
      if (binary.op == BinaryExpression::Add || binary.op == BinaryExpression::Sub) {
        return magnitude(*binary.left) + magnitude(*binary.right);
      }
      if (binary.op == BinaryExpression::Mul) return magnitude(*binary.left) * magnitude(*binary.right);
      if (binary.op == BinaryExpression::Mod) return std::fmin(magnitude(*binary.left), magnitude(*binary.right));
      if (binary.op == BinaryExpression::NullCoalescing) {
        return std::fmax(magnitude(*binary.left), magnitude(*binary.right));
      }
      break;
    }
    default:
      break;
  }
  return typeBound(ga::getTypeOrNone(expression));
}

}  // namespace

void ConversionGeneratorImpl::multiplyExactly(ExpressionPtr& slot) {
  auto* found = parser::nodeAs<BinaryExpression>(slot.get());
  if (!found || found->op != BinaryExpression::Mul || !found->left || !found->right) return;
  auto& product = *found;
  const KelvType type = ga::getTypeOrNone(product);
  if (type != KelvType::intType() && type != KelvType::unsignedIntType()) return;
  // Both factors integers (a double factor makes a double product, whatever the node says).
  if (typeBound(ga::getTypeOrNone(*product.left)) == kUnbounded ||
      typeBound(ga::getTypeOrNone(*product.right)) == kUnbounded) {
    return;
  }
  if (magnitude(*product.left) * magnitude(*product.right) <= kExact) return;

  parser::Node* parent = slot->parent;
  auto scope = slot->scope;
  TypedNodeCreator::ExpressionList arguments;
  arguments.push_back(std::move(product.left));
  arguments.push_back(std::move(product.right));
  ExpressionPtr call = nodes_.createMethodCall(productFunction(), std::move(arguments), scope, KelvType::intType());
  markConverted(call.get());
  call->parent = parent;
  slot = std::move(call);
  // The helper's result is an int: an unsigned product is its value as unsigned.
  if (type == KelvType::unsignedIntType()) coerceGenericResult(slot, type);
}

// function (a, b) {
//   return (a & 65535) * (b & 65535) + (((a >>> 16) * (b & 65535) + (a & 65535) * (b >>> 16)) << 16) | 0;
// }
// Each partial product is below 2^33 and the shifted sum's wrap-around is that of the product:
// the result is the product modulo 2^32, as an int. The factors may be any integers up to 2^53
// (a sum not yet brought into its type): the bitwise operators take them modulo 2^32 first.
ConversionGeneratorImpl::SymbolPtr ConversionGeneratorImpl::productFunction() {
  if (productFunction_) return productFunction_;
  const KelvType callable = TypeCreator::makeCallable(KelvType::intType(), {KelvType::intType(), KelvType::intType()},
                                                      {"", ""}, KelvType::kNoVariadic);
  parser::FunctionDeclaration* function = declareHelperFunction(callable);
  ScopePtr scope = bodyScope(*function);
  auto parameter = [&](std::size_t index) {
    auto* formal = dynamic_cast<parser::FormalParameter*>(function->params[index].get());
    return parameterIdentifier(formal->symbol, scope, KelvType());
  };
  const KelvType number = KelvType::doubleType();
  auto literal = [&](std::int64_t value) { return nodes_.createNumericLiteral(value, scope, KelvType::intType()); };
  auto binary = [&](std::uint32_t op, ExpressionPtr left, ExpressionPtr right) -> ExpressionPtr {
    return nodes_.createBinaryExpression(op, std::move(left), std::move(right), number);
  };
  auto low = [&](std::size_t index) { return binary(BinaryExpression::BitAnd, parameter(index), literal(65535)); };
  auto high = [&](std::size_t index) {
    return binary(BinaryExpression::UnsignedRightShift, parameter(index), literal(16));
  };
  ExpressionPtr cross = binary(BinaryExpression::Add, binary(BinaryExpression::Mul, high(0), low(1)),
                               binary(BinaryExpression::Mul, low(0), high(1)));
  ExpressionPtr sum = binary(BinaryExpression::Add, binary(BinaryExpression::Mul, low(0), low(1)),
                             binary(BinaryExpression::LeftShift, std::move(cross), literal(16)));
  ExpressionPtr result =
      nodes_.createBinaryExpression(BinaryExpression::BitOr, std::move(sum), literal(0), KelvType::intType());
  auto statement = nodes_.createReturnStatement(std::move(result), scope, KelvType::intType());
  nodes_.setParent(*function->body, *statement);
  function->body->body.push_back(std::move(statement));
  productFunction_ = function->symbol;
  return productFunction_;
}

}  // namespace kelv::frontend
