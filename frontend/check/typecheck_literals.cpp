/*
 * Checks a numeric literal, with or without a minus sign, against the integral type expected at
 * its place. The parsed double decides whether the check applies at all, the range test then sees
 * both that double and the literal's text, and a literal that does not fit is reported with its
 * value and the target type.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/numeric_literals.h"
#include "frontend/check/typecheck_helper.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

// Floating-point, bool and non-primitive targets give false, which the range check turns into 2.
bool isRangeCheckedTarget(const KelvType& type) {
  if (type.getTag() != KelvType::Primitive) return false;
  switch (type.getPrimitiveKind()) {
    case IntKind:
    case UnsignedIntKind:
    case ByteKind:
    case SignedByteKind:
    case ShortKind:
    case UnsignedShortKind:
    case CharKind:
    case LongKind:
    case UnsignedLongKind:
      return true;
    default:
      return false;
  }
}

std::string fixedNoDecimals(double value) {
  // The largest finite double prints as 309 digits, so sign and terminator fit as well.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  return buffer;
}

// Past 2^53 a double no longer holds every integer, so the rounded value could name a number in range: a
// decimal literal is then quoted as written.
std::string valueText(double value, const std::string& text, bool negated) {
  // Hexadecimal, exponent and decimal-point forms fail this test and are printed from the double.
  // For -9223372036854775809 the double would print as -9223372036854775808, one off from the
  // source.
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (digitsOnly && std::fabs(value) > 9007199254740992.0) {
    // Skips leading zeros: 0009 starts at index 3. The min keeps the index inside the text if no
    // other digit is found.
    const auto first = std::min(text.find_first_not_of('0'), text.size() - 1);
    return (negated ? "-" : "") + text.substr(first);
  }
  return fixedNoDecimals(value);
}

}  // namespace

int TypeCheckHelper::checkNumericLiteralRange(const KelvType& targetType, parser::Expression& expression,
                                              common::ErrorReporter& reporter) {
  // Must come first: the casts below rely on the node being a numeric literal or a negation
  // directly around one.
  if (!isSignedPlainNumericLiteral(&expression)) return 2;
  const bool negated = isNegatedPlainNumericLiteral(&expression);
  const auto& literal =
      negated ? static_cast<const parser::NumericLiteral&>(*static_cast<parser::UnaryExpression&>(expression).argument)
              : static_cast<const parser::NumericLiteral&>(expression);
  double value = parseDouble(literal.value);
  if (negated) value = -value;
  if (!isRangeCheckedTarget(targetType)) return 2;
  // 1.5 leaves 0.5 and is not checked here, while -3.0 leaves -0.0, which equals zero, and goes
  // on. Infinity gives NaN from fmod and also returns 2.
  if (std::isnan(value) || std::fmod(value, 1.0) != 0.0) return 2;
  if (isLiteralValueInRange(targetType, value, literal.value, negated)) return 0;
  reporter.report(diag::ValueOutOfRange, {expression.getLocation()},
                  arg::value(valueText(value, literal.value, negated)), arg::type(targetType.toString()));
  return 1;
}

bool TypeCheckHelper::isNumericLiteralRangeChecked(const KelvType& targetType, parser::Expression& expression,
                                                   common::ErrorReporter& reporter) {
  // True also covers the out-of-range case, whose error is already reported, so it does not mean
  // that the value fits.
  return checkNumericLiteralRange(targetType, expression, reporter) < 2;
}

}  // namespace kelv::frontend
