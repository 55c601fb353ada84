/*
 * Checks when a call with a given argument may take the conditional inline path: the leading if of
 * the function must be known false once the parameter has the argument's value. Each case parses a
 * small function, binds its parameter by hand since no linker runs here, and passes the
 * declaration with a numeric literal to isConditionalInlineApplicable. A test that is true and one
 * whose value is unknown give the same answer, false.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/check/constant_evaluation.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "parser/parse.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

// Binds every identifier with the parameter's name to the parameter, as the linker would.
class BindParameter final : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  BindParameter(std::string name, std::shared_ptr<symbol_table::Symbol> symbol)
      : name_(std::move(name)), symbol_(std::move(symbol)) {}
  // Matches by name alone and knows no scopes, so a test source must not reuse the parameter's
  // name for something else.
  void visit(parser::Identifier& node) override {
    const std::string& name = node.name;
    if (name == name_) global_annotation::setSymbol(node, symbol_);
  }

 private:
  std::string name_;
  std::shared_ptr<symbol_table::Symbol> symbol_;
};

class ConstantEvaluationTest : public ::testing::Test {
 protected:
  // The first function declaration of the source, its first parameter bound in its body.
  parser::FunctionDeclaration& function(const std::string& source) {
    // The fixture keeps each program because the returned declaration is a reference into its
    // tree.
    programs_.push_back(parser::parse(source, "t.kelv", 0));
    for (auto& statement : programs_.back()->body) {
      if (auto* declaration = dynamic_cast<parser::FunctionDeclaration*>(statement.get())) {
        auto parameter = getParameterSymbol(declaration->params.at(0).get());
        EXPECT_TRUE(parameter);
        // The name is fixed, so each source passed in has to call its first parameter n.
        BindParameter binder("n", parameter);
        declaration->accept(binder);
        return *declaration;
      }
    }
    throw std::runtime_error("no function in " + source);
  }
  // The text goes into the node unparsed, so "-5" is one literal here, sign included, and not a
  // unary minus over 5.
  static std::unique_ptr<parser::NumericLiteral> number(const std::string& value) {
    auto literal = std::make_unique<parser::NumericLiteral>();
    literal->value = value;
    return literal;
  }
  // True means that the test is known to be false for this argument.
  bool applicable(const std::string& source, const std::string& argument) {
    return isConditionalInlineApplicable(function(source), *number(argument));
  }

  std::vector<std::unique_ptr<parser::Program>> programs_;
};

TEST_F(ConstantEvaluationTest, LeadingTestKnownFalse) {
  struct Case {
    std::string test;
    std::string argument;
    bool expected;
  };
  // For "n == 5 || n == 6", 7 makes both sides false and the answer true, while 6 makes the test
  // true and the answer false.
  const std::vector<Case> cases{
      {"n < 0", "5", true},
      {"n < 0", "-5", false},
      {"n == 5 || n == 6", "6", false},
      {"n == 5 || n == 6", "7", true},
      {"n > 0 && flag", "1", false},
      {"n > 0 && flag", "0", false},  // no short circuit: flag stays unknown
      {"!(n)", "0", false},
      {"!(n)", "3", true},
      {"n + 1 > 3", "0", false},
      {"n !== 2", "2", true},
      {"-n >= 0", "4", true},
      {"n < 0", "2.9", true},                    // the integer part counts
      {"n < 0", "99999999999999999999", false},  // beyond 64 bits: unknown
  };
  for (const Case& c : cases) {
    // The declaration before the if shows that the leading test need not be the first statement,
    // and the if (true) after it that later tests do not count.
    const std::string source = "void f(int n) { var a = 1; if (" + c.test + ") { return; } if (true) { } }";
    EXPECT_EQ(applicable(source, c.argument), c.expected) << c.test << " with " << c.argument;
  }
}

TEST_F(ConstantEvaluationTest, OnlyLiteralArgumentsAndTopLevelTests) {
  parser::FunctionDeclaration& f = function("void f(int n) { if (n < 0) { return; } }");
  parser::Identifier name;
  // An argument that is not a numeric literal gives no value to test with, so the answer is false.
  EXPECT_FALSE(isConditionalInlineApplicable(f, name));
  parser::UnaryExpression negated;
  negated.op = parser::UnaryExpression::Minus;
  negated.argument = number("5");
  EXPECT_FALSE(isConditionalInlineApplicable(f, negated));
  // A nested if is not the leading test; a body without one is never inlined.
  EXPECT_FALSE(applicable("void f(int n) { while (true) { if (n < 0) { } } }", "5"));
  EXPECT_FALSE(applicable("void f(int n) { }", "5"));
}

}  // namespace
}  // namespace kelv::frontend
