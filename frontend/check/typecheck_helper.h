#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Node;
struct Expression;
struct BinaryExpression;
struct AssignmentExpression;
struct CallExpression;
struct NewExpression;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class ITypeUtils;
class TypeConversionRules;

// Left operand, right operand and result type of a bitwise or shift operator; the error type
// in all three places for any other operator.
struct BitwiseOperandTypes {
  KelvType left;
  KelvType right;
  KelvType result;
};
BitwiseOperandTypes bitwiseOperandTypes(std::uint32_t binaryOperator);

// The checks the typing visits share: calls and `new` (typecheck_calls.cpp), numeric
// literal ranges (typecheck_literals.cpp) and operator operands (typecheck_operators.cpp).
// Stateless; owns nothing. Every operation that reports takes the reporter last.
class TypeCheckHelper {
 public:
  TypeCheckHelper(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers,
                  ITypeUtils& typeUtils, TypeConversionRules& rules, bool flag = false)
      : stdlib_(&stdlib),
        wrappers_(&wrappers),
        modifiers_(&modifiers),
        typeUtils_(&typeUtils),
        rules_(&rules),
        flag_(flag) {}

  StdlibSymbols& stdlib() const { return *stdlib_; }
  PrimitiveWrapperMapper& wrappers() const { return *wrappers_; }
  ModifiersResolver& modifiers() const { return *modifiers_; }
  ITypeUtils& typeUtils() const { return *typeUtils_; }
  TypeConversionRules& rules() const { return *rules_; }
  bool flag() const { return flag_; }

  // --- Calls and `new` ---
  // Whether the callee can be called at all; reports when not.
  bool checkCallee(parser::CallExpression& call, const KelvType& calleeType, common::ErrorReporter& reporter);
  // Pairs the arguments with the signature's parameters (variadic expansion, whole array for
  // the variadic parameter) and checks each conversion.
  bool checkCallArguments(const std::vector<KelvType>& argumentTypes, const KelvType& signature,
                          parser::CallExpression& call, common::ErrorReporter& reporter);
  bool checkCallArguments(const std::vector<KelvType>& argumentTypes, const KelvType& signature,
                          parser::NewExpression& call, common::ErrorReporter& reporter);
  // Instead of checkCallArguments when the callee's type is external.
  bool checkExternalCallArguments(const std::vector<KelvType>& argumentTypes, parser::CallExpression& call,
                                  common::ErrorReporter& reporter);
  bool checkExternalCallArguments(const std::vector<KelvType>& argumentTypes, parser::NewExpression& call,
                                  common::ErrorReporter& reporter);
  // How a callee is named in diagnostics 5020, 5023 and 5024.
  std::string calleeDisplayName(parser::Expression& callee);
  std::string memberDisplayName(parser::Expression& callee, const std::shared_ptr<symbol_table::Symbol>& symbol);

  // --- Numeric literal ranges ---
  // For a signed plain literal where an integral type is expected: 0 in range, 1 out of
  // range (5013 reported), 2 the check does not apply.
  int checkNumericLiteralRange(const KelvType& targetType, parser::Expression& expression,
                               common::ErrorReporter& reporter);
  // checkNumericLiteralRange(...) < 2.
  bool isNumericLiteralRangeChecked(const KelvType& targetType, parser::Expression& expression,
                                    common::ErrorReporter& reporter);

  // --- Operator operands ---
  // A BinaryExpression with a bitwise or shift operator, or the matching compound assignment.
  KelvType checkOperatorOperands(parser::Node& node, const KelvType& leftType, const KelvType& rightType,
                                 common::ErrorReporter& reporter);
  // The bool part of checkOperatorOperands; left and right already unwrapped.
  KelvType checkBoolBitwiseOperands(parser::Node& node, const KelvType& left, const KelvType& right,
                                    parser::Expression& leftNode, parser::Expression& rightNode,
                                    common::ErrorReporter& reporter, std::uint32_t binaryOperator, bool isBinary);
  // `??`
  KelvType checkNullCoalescing(parser::BinaryExpression& node, const KelvType& leftType, const KelvType& rightType,
                               common::ErrorReporter& reporter);
  // `?=`
  KelvType checkNullCoalescingAssignment(parser::AssignmentExpression& node, const KelvType& targetType,
                                         const KelvType& valueType, common::ErrorReporter& reporter);
  // `instanceof`: reads the right operand's recorded type and symbol.
  KelvType typeOfInstanceOf(parser::BinaryExpression& node, common::ErrorReporter& reporter);
  // `+` and `-` with a char operand; the none type when the rule does not apply.
  KelvType typeOfCharArithmetic(std::uint32_t binaryOperator, const KelvType& leftType, const KelvType& rightType,
                                parser::Expression& rightNode, common::ErrorReporter& reporter);
  // Records the operand types on the node; `narrow` when the other operand is a numeric
  // literal and this one has the narrow type, else `wide`.
  KelvType narrowOrWideResult(parser::BinaryExpression& node, const KelvType& leftType, const KelvType& rightType,
                              const KelvType& narrow, const KelvType& wide);
  static bool isArithmeticOperandType(const KelvType& type);
  static bool isRelationalOperandType(const KelvType& type);
  static bool isPrimitiveArrayOrCallable(const KelvType& type);

 private:
  StdlibSymbols* stdlib_;
  PrimitiveWrapperMapper* wrappers_;
  ModifiersResolver* modifiers_;
  ITypeUtils* typeUtils_;
  TypeConversionRules* rules_;
  bool flag_;
};

}  // namespace kelv::frontend
