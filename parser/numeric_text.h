#pragma once
#include <optional>
#include <string>

namespace kelv::parser {

// The canonical decimal text of a decimal literal (digits, optional '.', fraction, exponent):
// 1.50 -> 1.5, 1e3 -> 1000.0, 1.5e-3 -> 0.0015. The literal 2.0 gives 2, 2e0 gives 2.0.
// Empty when the exponent would need more zeros than kMaxExponentPadding: no double is that
// far from 1, and an unbounded exponent would otherwise exhaust memory.
std::optional<std::string> normalizeNumericText(const std::string& text);

constexpr std::size_t kMaxExponentPadding = 1024;

}  // namespace kelv::parser
