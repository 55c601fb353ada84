/*
 * Checks the tables that translate operator and modifier codes to source texts and back, and the
 * predicates that sort codes into groups. In each array the position of a text is its code, so
 * reordering an array changes what is asserted. Loops cover the valid codes, and separate checks
 * cover what comes back for a code or text outside the table.
 */
#include "parser/ast/operators.h"

#include <gtest/gtest.h>

#include "parser/ast/nodes_types.h"

namespace kelv::parser {
namespace {

TEST(OperatorsTest, BinaryCodesMapToTextsBothWays) {
  const char* texts[] = {"+",  "-",  "*",   "/",   "%", "&", "|",  "^",  "<<", ">>",         ">>>",
                         "==", "!=", "===", "!==", "<", ">", "<=", ">=", "??", "instanceof", "in"};
  for (std::uint32_t code = 0; code < 22; ++code) {
    EXPECT_EQ(binaryOperatorText(code), texts[code]);
    EXPECT_EQ(binaryOperatorFromText(texts[code]), code);
  }
  // The first code past the table gives an error text, not a read beyond its end.
  EXPECT_EQ(binaryOperatorText(22), "<BinaryExpression::Op::ERROR>");
  // An unknown text yields 0, which is also the code of +, so the result alone does not tell a
  // caller that the lookup failed.
  EXPECT_EQ(binaryOperatorFromText("&&"), 0u);
}

TEST(OperatorsTest, AssignmentUnaryLogicalAndUpdateTexts) {
  const char* assignments[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>=", "?="};
  for (std::uint32_t code = 0; code < 13; ++code) {
    EXPECT_EQ(assignmentOperatorText(code), assignments[code]);
    EXPECT_EQ(assignmentOperatorFromText(assignments[code]), code);
  }
  // The same fallback as for binary operators: 0, here the code of the plain =.
  EXPECT_EQ(assignmentOperatorFromText(":="), 0u);
  EXPECT_EQ(assignmentOperatorText(13), "<AssignmentExpression::Op::ERROR>");

  const char* unaries[] = {"+", "-", "~", "!", "delete", "typeof", "typeid"};
  for (std::uint32_t code = 0; code < 7; ++code) {
    EXPECT_EQ(unaryOperatorText(code), unaries[code]);
    EXPECT_EQ(unaryOperatorFromText(unaries[code]), code);
  }
  // For unary operators the fallback is the last code, 6 (typeid), not 0.
  EXPECT_EQ(unaryOperatorFromText("void"), 6u);
  EXPECT_EQ(unaryOperatorText(7), "<UnaryExpression::Op::ERROR>");

  EXPECT_EQ(logicalOperatorText(0), "&&");
  EXPECT_EQ(logicalOperatorText(1), "||");
  EXPECT_EQ(logicalOperatorText(2), "<LogicalExpression::Op::ERROR>");
  EXPECT_EQ(updateOperatorText(1), "--");
  EXPECT_EQ(updateOperatorText(2), "<UpdateExpression::Op::ERROR>");
}

TEST(OperatorsTest, CompoundAssignmentsPerformTheirBinaryOperation) {
  struct Case {
    std::uint32_t assignment;
    std::uint32_t binary;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{5, 4}, Case{11, 10}, Case{12, 19}, Case{13, 0}}) {
    EXPECT_EQ(compoundAssignmentBinaryOperator(c.assignment), c.binary) << c.assignment;
  }
}

TEST(OperatorsTest, ModifierTexts) {
  const char* keywords[] = {"public",   "protected", "private",  "static",    "final",    "property",
                            "abstract", "virtual",   "override", "overwrite", "prototype"};
  for (std::uint32_t id = 0; id <= 10; ++id) EXPECT_EQ(modifierText(id), keywords[id]);
  EXPECT_EQ(modifierText(11), "unknown");
  std::string text = "a ";
  // Appends to the existing text and adds no space of its own; the one in the result was already
  // in "a ".
  appendModifierText(text, 4);
  EXPECT_EQ(text, "a final");
}

TEST(OperatorsTest, CodeClasses) {
  // Runs to 22, one past the last code. Codes 19 to 22 belong to none of the groups, and 11 to 18
  // are split between equality and relational.
  for (std::uint32_t op = 0; op < 23; ++op) {
    EXPECT_EQ(isArithmeticOperator(op), op <= 4) << op;
    EXPECT_EQ(isBitwiseOperator(op), op >= 5 && op <= 10) << op;
    EXPECT_EQ(isComparisonOperator(op), op >= 11 && op <= 18) << op;
    EXPECT_EQ(isEqualityOperator(op), op >= 11 && op <= 14) << op;
    EXPECT_EQ(isRelationalOperator(op), op >= 15 && op <= 18) << op;
  }
  // Neither group takes 0 (=), 12 (?=) or the invalid 13.
  for (std::uint32_t op = 0; op < 14; ++op) {
    EXPECT_EQ(isArithmeticAssignmentOperator(op), op >= 1 && op <= 5) << op;
    EXPECT_EQ(isBitwiseAssignmentOperator(op), op >= 6 && op <= 11) << op;
  }
  EXPECT_TRUE(isAccessModifier(2));
  EXPECT_FALSE(isAccessModifier(3));
  // Cast to unsigned, -1 is the largest value, so it falls outside the access modifiers 0 to 2.
  EXPECT_FALSE(isAccessModifier(static_cast<std::uint32_t>(-1)));
}

}  // namespace
}  // namespace kelv::parser
