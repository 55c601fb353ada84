/*
 * Recognises constructors that do nothing with their one own parameter but store it in a field, by
 * matching the shape of the body. A constructor passes a row of tests, on parameters, fields,
 * statements and stored value, and the first that fails leaves it unmarked. One that passes them
 * gets two annotations, the mark on the constructor and the field on its parameter, which
 * pureSetValue later reads together.
 */
#include "frontend/lower/steps/inline/pure_set_constructors.h"

#include <algorithm>
#include <vector>

#include "frontend/lower/services/conversions/conversion_generator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

class PureSetConstructorFinder : public parser::VisitorNothingByDefault {
 public:
  PureSetConstructorFinder(IConversionGenerator& conversions,
                           const std::function<bool(const parser::ConstructorDeclaration&)>& passOver)
      : conversions_(conversions), passOver_(passOver) {}
  using VisitorNothingByDefault::visit;

  // The base visitor descends into nothing by itself, so this step is what leads to the
  // constructors; method bodies are not walked.
  void visit(parser::ClassDeclaration& node) override { visitChildStatements(node.body); }

  void visit(parser::ConstructorDeclaration& node) override {
    // Hidden leading parameters (run-time type descriptors) are not the constructor's own.
    std::size_t hidden = 0;
    // With three parameters and a declared type of one, hidden is 2 and params[2] is the own
    // parameter. The size test keeps the unsigned subtraction from wrapping; without a usable
    // declared type hidden stays 0.
    const KelvType& declared = global_annotation::getFunctionType(node);
    if (!declared.isNone() && declared.getTag() == KelvType::Callable &&
        declared.getParameterCount() <= node.params.size()) {
      hidden = node.params.size() - declared.getParameterCount();
    }
    if (node.params.size() != hidden + 1 || !node.body) return;
    Node* parameter = stripParameterModifiers(node.params[hidden].get());
    const auto parameterSymbol = getParameterSymbol(parameter);
    const auto* owner = global_annotation::findOwnerClass(node);
    if (!parameter || !parameterSymbol || !owner || !*owner) return;

    const auto fields = getInstanceFields(**owner);
    // With any number of fields other than one, only a constructor that already carries the mark
    // goes on.
    if (fields.size() != 1 && !annotation::isPureSetConstructor(node)) return;

    auto& statements = node.body->body;
    // The body must have exactly two statements, the store being the second.
    auto* statement = statements.size() == 2 ? parser::nodeAs<parser::ExpressionStatement>(statements[1]) : nullptr;
    if (!statement) return;
    Node* expression = statement->expression.get();
    if (!expression || expression->kind != NodeKind::AssignmentExpression) return;
    auto& assignment = parser::nodeCast<parser::AssignmentExpression>(*expression);
    // A compound assignment such as `+=` would store something other than the parameter's value.
    if (assignment.op != parser::AssignmentExpression::Assign || !assignment.left || !assignment.right) return;
    // For `this.s = s + ''` the value looked at is s, which must be the parameter itself and not
    // another variable.
    Node* value = storedValue(assignment.right.get());
    if (!value || value->kind != NodeKind::Identifier || global_annotation::getSymbol(*value) != parameterSymbol)
      return;
    const auto target = global_annotation::getSymbol(*assignment.left);
    if (!target || std::find(fields.begin(), fields.end(), target) == fields.end()) return;
    // Asked last, so the callback sees only constructors that would otherwise be marked. An empty
    // callback passes over none.
    if (passOver_ && passOver_(node)) return;

    annotation::setPureSetConstructor(node);
    transformation_annotation::setParamInfoValue(*parameter, target);
  }

 private:
  // The value stored, through wrappers and the conversion that keeps a primitive in its type
  // (initialValue + '' for a string): the parameter's own value goes in unchanged.
  Node* storedValue(Node* node) const {
    node = skipTransparentWrappers(node, 1);
    // The cast below is valid only for expression kinds; null and other nodes go back to the
    // caller, which rejects them.
    if (!node || !parser::isExpressionKind(node->kind)) return node;
    if (Node* operand = conversions_.findConvertedType(static_cast<parser::Expression*>(node))) {
      // An operand that is the node itself means there is no conversion to look through.
      if (operand != node) return skipTransparentWrappers(operand, 1);
    }
    return node;
  }

  IConversionGenerator& conversions_;
  // Held by reference: the finder lives only within countParameterUsages, whose argument outlasts
  // it.
  const std::function<bool(const parser::ConstructorDeclaration&)>& passOver_;
};

}  // namespace

void countParameterUsages(Programs& programs, ModifiersResolver&, IConversionGenerator& conversions,
                          const std::function<bool(const parser::ConstructorDeclaration&)>& passOver) {
  PureSetConstructorFinder finder(conversions, passOver);
  for (auto& program : programs) program->accept(finder);
}

}  // namespace kelv::frontend
