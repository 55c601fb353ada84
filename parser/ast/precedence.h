#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "parser/ast/nodes_expressions.h"

namespace kelv::parser {

// How tightly an infix operator binds, on two scales: `source` is the parser's level in Kelvar
// text (1 binds loosest), `output` the code generator's level in the JavaScript it writes (the
// scale of its precedence contexts: sequence 1, assignment 4, conditional 5, unary 17, member
// access 20). The languages differ: `??` binds tighter than `==` in Kelvar and loosest in
// JavaScript, and `in` binds as loosely as `&` in Kelvar.
struct Precedence {
  std::uint8_t source;
  std::uint8_t output;
};

namespace precedence_detail {

constexpr std::array<Precedence, BinaryExpression::In + 1> binaryTable() {
  using B = BinaryExpression;
  std::array<Precedence, B::In + 1> table{};
  table[B::Mul] = table[B::Div] = table[B::Mod] = {12, 15};
  table[B::Add] = table[B::Sub] = {11, 14};
  table[B::LeftShift] = table[B::RightShift] = table[B::UnsignedRightShift] = {10, 13};
  table[B::NullCoalescing] = {9, 5};
  table[B::Less] = table[B::Greater] = table[B::LessEqual] = table[B::GreaterEqual] = {8, 12};
  table[B::Instanceof] = {8, 12};
  table[B::Equal] = table[B::NotEqual] = table[B::StrictEqual] = table[B::StrictNotEqual] = {7, 11};
  table[B::BitAnd] = {6, 10};
  table[B::In] = {6, 12};
  table[B::BitXor] = {4, 9};
  table[B::BitOr] = {3, 8};
  return table;
}

constexpr std::array<Precedence, LogicalExpression::Or + 1> logicalTable() {
  std::array<Precedence, LogicalExpression::Or + 1> table{};
  table[LogicalExpression::And] = {2, 7};
  table[LogicalExpression::Or] = {1, 6};
  return table;
}

template <std::size_t N>
constexpr bool everyRowSet(const std::array<Precedence, N>& table) {
  for (const Precedence& row : table) {
    if (row.source == 0 || row.output == 0) return false;
  }
  return true;
}

}  // namespace precedence_detail

// Keyed by BinaryExpression::Op and LogicalExpression::Op; every operator has a row.
inline constexpr std::array<Precedence, BinaryExpression::In + 1> kBinaryPrecedence = precedence_detail::binaryTable();
inline constexpr std::array<Precedence, LogicalExpression::Or + 1> kLogicalPrecedence =
    precedence_detail::logicalTable();
static_assert(precedence_detail::everyRowSet(kBinaryPrecedence), "a binary operator without precedence");
static_assert(precedence_detail::everyRowSet(kLogicalPrecedence), "a logical operator without precedence");

// A code no table knows (only a damaged archive holds one) binds as loosely as `??` is written.
inline constexpr Precedence kUnknownOperatorPrecedence = {0, 5};

constexpr Precedence binaryPrecedence(std::uint32_t op) {
  return op <= BinaryExpression::In ? kBinaryPrecedence[op] : kUnknownOperatorPrecedence;
}

constexpr Precedence logicalPrecedence(std::uint32_t op) {
  return op <= LogicalExpression::Or ? kLogicalPrecedence[op] : kUnknownOperatorPrecedence;
}

}  // namespace kelv::parser
