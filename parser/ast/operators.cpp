/*
 * Translates operators and modifiers between source text and numeric codes, and sorts operator
 * codes into groups. Text lookups use the shared code maps, while the reverse tables are built
 * from those maps on first use and then kept, so the returned references stay valid. Unknown input
 * raises no error: it yields a fallback code or a placeholder text. The group tests and the
 * compound assignment mapping compare ranges, so they depend on the order of the enums in
 * BinaryExpression and AssignmentExpression.
 */
#include "parser/ast/operators.h"

#include <unordered_map>

#include "parser/ast/keywords.h"
#include "parser/ast/nodes_expressions.h"
#include "parser/ast/nodes_types.h"

namespace kelv::parser {
namespace {

using TextByCode = std::unordered_map<std::uint32_t, std::string>;

TextByCode invert(const CodeMap& codes) {
  TextByCode texts;
  texts.reserve(codes.size());
  // If two texts share a code, the one visited last wins.
  for (const auto& [text, code] : codes) texts[code] = text;
  return texts;
}

std::uint32_t codeOf(const CodeMap& codes, const std::string& text, std::uint32_t fallback) {
  auto it = codes.find(text);
  return it == codes.end() ? fallback : it->second;
}

// Returns a reference to one of its arguments' strings, so both the table and the error text must
// outlive the result; callers pass statics.
const std::string& textOf(const TextByCode& texts, std::uint32_t code, const std::string& error) {
  auto it = texts.find(code);
  return it == texts.end() ? error : it->second;
}

}  // namespace

// Unknown text gives 0, which is also Add, so the result cannot tell the two apart.
std::uint32_t binaryOperatorFromText(const std::string& text) { return codeOf(binaryOperatorCodes, text, 0); }
std::uint32_t assignmentOperatorFromText(const std::string& text) { return codeOf(assignmentOperatorCodes, text, 0); }
std::uint32_t unaryOperatorFromText(const std::string& text) {
  // The fallback is Typeid, not 0, which would be Plus.
  return codeOf(unaryOperatorCodes, text, UnaryExpression::Typeid);
}

const std::string& binaryOperatorText(std::uint32_t op) {
  static const TextByCode texts = invert(binaryOperatorCodes);
  static const std::string error = "<BinaryExpression::Op::ERROR>";
  return textOf(texts, op, error);
}

const std::string& assignmentOperatorText(std::uint32_t op) {
  static const TextByCode texts = invert(assignmentOperatorCodes);
  static const std::string error = "<AssignmentExpression::Op::ERROR>";
  return textOf(texts, op, error);
}

const std::string& unaryOperatorText(std::uint32_t op) {
  static const TextByCode texts = invert(unaryOperatorCodes);
  static const std::string error = "<UnaryExpression::Op::ERROR>";
  return textOf(texts, op, error);
}

const std::string& logicalOperatorText(std::uint32_t op) {
  static const TextByCode texts = {{LogicalExpression::And, "&&"}, {LogicalExpression::Or, "||"}};
  static const std::string error = "<LogicalExpression::Op::ERROR>";
  return textOf(texts, op, error);
}

const std::string& updateOperatorText(std::uint32_t op) {
  static const TextByCode texts = {{UpdateExpression::Increment, "++"}, {UpdateExpression::Decrement, "--"}};
  static const std::string error = "<UpdateExpression::Op::ERROR>";
  return textOf(texts, op, error);
}

const std::string& binaryOperatorTextOfNode(const BinaryExpression& node) { return binaryOperatorText(node.op); }

// Assign takes code 0, so the compound operators sit one above their binary counterparts:
// LeftShiftAssign is 9 and LeftShift is 8.
std::uint32_t compoundAssignmentBinaryOperator(std::uint32_t assignmentOp) {
  if (assignmentOp >= AssignmentExpression::AddAssign && assignmentOp <= AssignmentExpression::UnsignedRightShiftAssign)
    return assignmentOp - 1;
  // Needs its own case: 12 - 1 would give 11, which is Equal, while NullCoalescing is 19.
  if (assignmentOp == AssignmentExpression::NullCoalescingAssign) return BinaryExpression::NullCoalescing;
  // Plain Assign ends up here too, so callers should handle it first.
  return BinaryExpression::Add;
}

std::string modifierText(std::uint32_t modifier) {
  std::string text;
  appendModifierText(text, modifier);
  return text;
}

// Adds no separator; spacing between modifiers is up to the caller.
void appendModifierText(std::string& text, std::uint32_t modifier) {
  static const TextByCode keywords = invert(modifierKeywords);
  if (modifier == PrototypeModifier) {
    text += "prototype";
    return;
  }
  auto it = keywords.find(modifier);
  text += it == keywords.end() ? "unknown" : it->second;
}

// Codes 0 to 4. The type is unsigned and Add is 0, so no lower bound is needed.
bool isArithmeticOperator(std::uint32_t op) { return op <= BinaryExpression::Mod; }
bool isBitwiseOperator(std::uint32_t op) {
  return op >= BinaryExpression::BitAnd && op <= BinaryExpression::UnsignedRightShift;
}
// Codes 11 to 18, the union of the equality and relational groups below. NullCoalescing,
// Instanceof and In come later and belong to no group.
bool isComparisonOperator(std::uint32_t op) {
  return op >= BinaryExpression::Equal && op <= BinaryExpression::GreaterEqual;
}
bool isEqualityOperator(std::uint32_t op) {
  return op >= BinaryExpression::Equal && op <= BinaryExpression::StrictNotEqual;
}
bool isRelationalOperator(std::uint32_t op) {
  return op >= BinaryExpression::Less && op <= BinaryExpression::GreaterEqual;
}
// Starts at 1, which leaves out plain Assign; NullCoalescingAssign is in neither assignment group.
bool isArithmeticAssignmentOperator(std::uint32_t op) {
  return op >= AssignmentExpression::AddAssign && op <= AssignmentExpression::ModAssign;
}
bool isBitwiseAssignmentOperator(std::uint32_t op) {
  return op >= AssignmentExpression::BitAndAssign && op <= AssignmentExpression::UnsignedRightShiftAssign;
}
// Relies on the access modifiers having the lowest codes, with PrivateModifier as the last of
// them.
bool isAccessModifier(std::uint32_t modifier) { return modifier <= PrivateModifier; }

}  // namespace kelv::parser
