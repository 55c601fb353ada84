/*
 * Rewrites the text of a decimal literal by moving characters, so no digit is rounded by a double.
 * The text is split at the exponent, the fraction is folded into a shift x, and x then decides
 * between leading zeros, an inner point and trailing zeros. An exponent in the source leaves a .0
 * on results without a fraction.
 */
#include "parser/numeric_text.h"

#include <cstdint>

namespace kelv::parser {

namespace {

// Reads [+-]digits; empty when the magnitude is beyond any exponent worth padding.
std::optional<std::int64_t> readExponent(const std::string& text, std::size_t from) {
  bool negative = false;
  if (from < text.size() && (text[from] == '+' || text[from] == '-')) {
    negative = text[from] == '-';
    ++from;
  }
  std::int64_t value = 0;
  for (; from < text.size(); ++from) {
    value = value * 10 + (text[from] - '0');
    // Checked at each digit, so the product cannot overflow.
    if (value > (std::int64_t{1} << 40)) return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::string> normalizeNumericText(const std::string& text) {
  const std::size_t e = text.find_first_of("eE");
  const bool hasExponent = e != std::string::npos;
  std::string m = text.substr(0, e);

  // Zero is settled before the exponent is read, so 0e99999999999999 still gives 0.0 and not an
  // empty result.
  if (m.find_first_not_of("0.") == std::string::npos) {
    return (hasExponent || m.find('.') != std::string::npos) ? std::string("0.0") : std::string("0");
  }

  std::int64_t x = 0;
  if (hasExponent) {
    auto exponent = readExponent(text, e + 1);
    if (!exponent) return std::nullopt;
    x = *exponent;
  }

  const std::size_t dot = m.find('.');
  if (dot != std::string::npos) {
    // For 1.50 the trailing zero goes, x becomes 1 + 1 - 3 = -1 and m becomes 15; the insert below
    // gives 1.5.
    m.erase(m.find_last_not_of('0') + 1);
    x += static_cast<std::int64_t>(dot) + 1 - static_cast<std::int64_t>(m.size());
    m.erase(dot, 1);
  }
  const auto digits = static_cast<std::int64_t>(m.size());

  if (x < 0 && -x >= digits) {
    if (static_cast<std::uint64_t>(-x - digits) > kMaxExponentPadding) return std::nullopt;
    return "0." + std::string(static_cast<std::size_t>(-x - digits), '0') + m;
  }
  if (x < 0) {
    m.insert(static_cast<std::size_t>(digits + x), 1, '.');
    return m;
  }
  if (static_cast<std::uint64_t>(x) > kMaxExponentPadding) return std::nullopt;
  m.append(static_cast<std::size_t>(x), '0');
  if (hasExponent) m += ".0";
  return m;
}

}  // namespace kelv::parser
