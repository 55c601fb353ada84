#pragma once
// Where modifiers may be written, which of them repeat, and which combinations a method
// may carry. Used through the member access validator.
namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct StatementModifier;
struct ExpressionModifier;
struct ParameterModifier;
struct FunctionDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

struct Modifiers;

class ModifierRules {
 public:
  explicit ModifierRules(common::ErrorReporter& diagnostics) : diagnostics_(diagnostics) {}

  // Each reports duplicates once per chain (at its outermost wrapper), then the wrapper's
  // own modifier when it stands where it cannot.
  void checkStatementModifier(parser::StatementModifier& node);
  void checkExpressionModifier(parser::ExpressionModifier& node);
  void checkParameterModifier(parser::ParameterModifier& node);
  bool checkMethodModifiers(parser::FunctionDeclaration& function, const Modifiers& modifiers);

 private:
  common::ErrorReporter& diagnostics_;
};

}  // namespace kelv::frontend
