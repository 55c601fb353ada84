#pragma once
#include <cstdint>
#include <string>

namespace kelv::parser {

// Operator and modifier codes are shared with the serialized standard library; the
// text-to-code maps themselves live with the keyword tables.

enum ModifierId : std::uint32_t {
  PublicModifier = 0,
  ProtectedModifier = 1,
  PrivateModifier = 2,
  StaticModifier = 3,
  FinalModifier = 4,
  PropertyModifier = 5,
  AbstractModifier = 6,
  VirtualModifier = 7,
  OverrideModifier = 8,
  OverwriteModifier = 9,
  PrototypeModifier = 10,
};

// Text to code; an unknown text gives the stated default.
std::uint32_t binaryOperatorFromText(const std::string& text);      // 0
std::uint32_t assignmentOperatorFromText(const std::string& text);  // 0
std::uint32_t unaryOperatorFromText(const std::string& text);       // 6

// Code to text; an unknown code gives "<X::Op::ERROR>".
const std::string& binaryOperatorText(std::uint32_t op);
const std::string& assignmentOperatorText(std::uint32_t op);
const std::string& unaryOperatorText(std::uint32_t op);
const std::string& logicalOperatorText(std::uint32_t op);
const std::string& updateOperatorText(std::uint32_t op);

struct BinaryExpression;
const std::string& binaryOperatorTextOfNode(const BinaryExpression& node);

// The binary operation a compound assignment performs ("+=" gives "+", "?=" gives "??"); 0 otherwise.
std::uint32_t compoundAssignmentBinaryOperator(std::uint32_t assignmentOp);

// The keyword of a modifier id, "prototype" for 10, "unknown" for any other.
std::string modifierText(std::uint32_t modifier);

bool isArithmeticOperator(std::uint32_t op);
bool isBitwiseOperator(std::uint32_t op);
bool isComparisonOperator(std::uint32_t op);
bool isEqualityOperator(std::uint32_t op);
bool isRelationalOperator(std::uint32_t op);  // <, >, <=, >=
bool isArithmeticAssignmentOperator(std::uint32_t op);
bool isBitwiseAssignmentOperator(std::uint32_t op);
bool isAccessModifier(std::uint32_t modifier);

}  // namespace kelv::parser
