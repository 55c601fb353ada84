#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct NumericLiteral;
}

namespace kelv::frontend {

// The type of a numeric literal: by its suffix, else the ordered list of every numeric type
// that holds its value (a single type when only one does). `negated`: the literal is the
// operand of a unary minus.
KelvType typeOfNumericLiteral(const parser::NumericLiteral& literal, bool negated);
KelvType typeOfNumericValue(double value);
// Whether an integral value fits the type; false for non-integral target types.
bool isValueInRange(const KelvType& type, double value);
// As isValueInRange for the value of a literal's text (negated under a unary minus); exact
// at the bounds of long and unsigned long, where doubles round.
bool isLiteralValueInRange(const KelvType& type, double value, const std::string& text, bool negated);
// The smallest and largest value of signed byte, byte, short, unsigned short, char, int or
// unsigned int; nothing for every other type.
std::optional<std::pair<std::int64_t, std::int64_t>> integerRange(const KelvType& type);
// Whether the value lies within integerRange(type); false for every other type.
bool isInIntegerRange(const KelvType& type, std::int64_t value);
// Like std::stod on the longest leading number, without throwing: 0 when there is none,
// +-infinity on overflow.
double parseDouble(const std::string& text);

}  // namespace kelv::frontend
