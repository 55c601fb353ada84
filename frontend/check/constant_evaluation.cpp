/*
 * Works out whether the first if statement in a function body tests true or false for a given
 * integer literal. evaluateFirstIfTest finds the parameter and the test, and Evaluator folds the
 * test with the literal's value in place of the parameter. Truth values are carried as the
 * integers 1 and 0. An unknown part makes the whole expression unknown, so a definite answer is
 * given only when the test was computed in full.
 */
#include "frontend/check/constant_evaluation.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "parser/ast/global_annotations.h"
#include "parser/ast/maybe.h"
#include "parser/ast/nodes.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::NodeKind;
using Value = Maybe<std::int64_t>;

// Reads like std::stoll: optional sign, decimal digits, the rest ignored. Unknown without
// digits or outside the 64-bit range.
Value readInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // Steps past either sign, but only a minus sets negative.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return {};
  // Accumulate the magnitude as unsigned so that the most negative value is readable.
  std::uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one, so the limit is 2^63 with a
  // minus and 2^63 - 1 without.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests before multiplying, so the magnitude cannot pass the limit. With the positive limit
    // and 922337203685477580 read so far, a digit 7 still fits, while 8 lowers the quotient to
    // 922337203685477579 and is refused.
    if (magnitude > (limit - digit) / 10) return {};
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // A magnitude of 2^63 has no positive signed counterpart to negate, so the minimum is returned
  // directly.
  return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
}

class Evaluator {
 public:
  Evaluator(std::shared_ptr<symbol_table::Symbol> parameter, std::int64_t value)
      : parameter_(std::move(parameter)), value_(value) {}

  // Folds a tree recursively. A null node, a node kind not listed or a name other than the
  // parameter gives an unknown value, which the callers pass upward.
  Value evaluate(const parser::Node* node) const {
    if (node == nullptr) return {};
    switch (node->nodeKind()) {
      case NodeKind::NumericLiteral:
        return readInteger(parser::nodeCast<parser::NumericLiteral>(node)->value);
      case NodeKind::Identifier:
      case NodeKind::MemberExpression: {
        const auto& symbol = global_annotation::getSymbol(*node);
        // Matches by symbol identity, not by name, so another variable spelled the same is not
        // mistaken for the parameter.
        if (symbol && symbol == parameter_) return value_;
        return {};
      }
      case NodeKind::GroupExpression:
        return evaluate(parser::nodeCast<parser::GroupExpression>(node)->expression.get());
      case NodeKind::UnaryExpression:
        return unary(*parser::nodeCast<parser::UnaryExpression>(node));
      case NodeKind::BinaryExpression:
        return binary(*parser::nodeCast<parser::BinaryExpression>(node));
      case NodeKind::LogicalExpression:
        return logical(*parser::nodeCast<parser::LogicalExpression>(node));
      default:
        return {};
    }
  }

 private:
  Value unary(const parser::UnaryExpression& node) const {
    const Value operand = evaluate(node.argument.get());
    if (!operand) return {};
    if (node.op == parser::UnaryExpression::Minus) {
      // Two's complement negation: the most negative value stays itself.
      return static_cast<std::int64_t>(~static_cast<std::uint64_t>(*operand) + 1);
    }
    if (node.op == parser::UnaryExpression::Not) return *operand == 0 ? 1 : 0;
    return {};
  }

  // Only comparisons are folded; other operators are unknown even if both operands are known.
  // Strict and loose equality agree here because both sides are integers.
  Value binary(const parser::BinaryExpression& node) const {
    const Value left = evaluate(node.left.get());
    const Value right = evaluate(node.right.get());
    if (!left || !right) return {};
    using B = parser::BinaryExpression;
    switch (node.op) {
      case B::Equal:
      case B::StrictEqual:
        return *left == *right ? 1 : 0;
      case B::NotEqual:
      case B::StrictNotEqual:
        return *left != *right ? 1 : 0;
      case B::Less:
        return *left < *right ? 1 : 0;
      case B::Greater:
        return *left > *right ? 1 : 0;
      case B::LessEqual:
        return *left <= *right ? 1 : 0;
      case B::GreaterEqual:
        return *left >= *right ? 1 : 0;
      default:
        return {};
    }
  }

  // No short circuit: both operands must be known.
  Value logical(const parser::LogicalExpression& node) const {
    const Value left = evaluate(node.left.get());
    const Value right = evaluate(node.right.get());
    if (!left || !right) return {};
    // Yields 1 or 0 and not one of the operands: 0 or 5 gives 1.
    if (node.op == parser::LogicalExpression::And) return *left != 0 && *right != 0 ? 1 : 0;
    return *left != 0 || *right != 0 ? 1 : 0;
  }

  std::shared_ptr<symbol_table::Symbol> parameter_;
  std::int64_t value_;
};

}  // namespace

// An empty answer means undecided, and callers must keep it apart from false. The argument has to
// be a numeric literal node itself, as no other expression is folded on this side.
std::optional<bool> evaluateFirstIfTest(parser::FunctionDeclaration& function, parser::Expression& argument) {
  auto* literal = parser::nodeAs<parser::NumericLiteral>(&argument);
  if (!literal) return std::nullopt;
  const Value value = readInteger(literal->value);
  if (!value) return std::nullopt;
  parser::FunctionDeclaration* declaration = &function;
  std::size_t parameterIndex = 0;
  // For a function that delegates, the body to inspect is that of its copy, where the matching
  // parameter sits at index 1. If no copy is found, the function itself is used with index 0.
  if (phase_flags::delegatesToFreeVersion(function)) {
    const auto copy = transformation_annotation::getFunctionInfoValue(function);
    if (copy && copy->node != nullptr) {
      if (auto* copyFunction = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(*copy))) {
        declaration = copyFunction;
        parameterIndex = 1;
      }
    }
  }
  if (declaration->params.size() <= parameterIndex || !declaration->body) return std::nullopt;
  const auto parameter = getParameterSymbol(declaration->params[parameterIndex].get());
  if (!parameter) return std::nullopt;
  // Looks only at the top level of the body and skips statements before the first if. That if
  // settles the matter: when its test cannot be computed, later ones are not tried.
  for (const auto& statement : declaration->body->body) {
    auto* ifStatement = parser::nodeAs<parser::IfStatement>(statement);
    if (!ifStatement) continue;
    const auto& test = ifStatement->test;
    if (!test) return std::nullopt;
    const Value result = Evaluator(parameter, *value).evaluate(test.get());
    if (!result) return std::nullopt;
    return *result != 0;
  }
  return std::nullopt;
}

// True only for a test known to be false; an undecided test counts as not applicable. With the
// literal 0 and a first test n > 0, the comparison gives 0, the test is false and the answer is
// true.
bool isConditionalInlineApplicable(parser::FunctionDeclaration& function, parser::Expression& argument) {
  const std::optional<bool> test = evaluateFirstIfTest(function, argument);
  return test && !*test;
}

}  // namespace kelv::frontend
