#include "frontend/lower/steps/rtti/rtti_inserter.h"

#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/rtti/enclosing_function_visitor.h"
#include "frontend/lower/steps/rtti/expression_slot.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using parser::NodeKind;

class RttiInserterImpl final : public IRttiInserter, EnclosingFunctionVisitor {
 public:
  // No slot tracking: instance tests are rare, and their slot is looked up in the parent.
  RttiInserterImpl(StdlibSymbols& stdlib, IRttiGeneratorHelper& rtti) : stdlib_(stdlib), rtti_(rtti) {}

  void run(Programs& programs) override {
    for (auto& program : programs) program->accept(*this);
  }

  const std::vector<parser::InterfaceDeclaration*>& interfaces() const override { return interfaces_; }

 private:
  using EnclosingFunctionVisitor::visit;

  void visit(parser::ClassDeclaration& node) override { visitStructure(node); }
  void visit(parser::InterfaceDeclaration& node) override {
    interfaces_.push_back(&node);
    visitStructure(node);
  }

  template <typename T>
  void visitStructure(T& node) {
    symbol_table::Symbol* previous = currentClass_;
    currentClass_ = node.symbol.get();
    visitChildren(node);
    currentClass_ = previous;
  }

  // Before the body: descriptor references inside it resolve to the new parameters.
  void enterConstructor(parser::ConstructorDeclaration& node) override { rtti_.addConstructorRttiParameters(node); }
  void enterFunction(parser::FunctionDeclaration& node) override { rtti_.addFunctionRttiParameters(node); }

  void visit(parser::CallExpression& node) override {
    if (isToStringOfConstrainedGeneric(node)) rtti_.rewriteToStringCall(node, stack_);
    visitChildren(node);
    rtti_.addCallRttiArguments(node, stack_);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    rtti_.addNewRttiArguments(node, stack_);
  }

  void visit(parser::BinaryExpression& node) override {
    visitChildren(node);
    if (node.op != parser::BinaryExpression::Instanceof || !node.parent) return;
    if (std::unique_ptr<parser::Expression>* slot = findExpressionSlot(*node.parent, node)) {
      rtti_.rewriteInstanceOf(node, *slot, stack_);
    }
  }

  // x.toString() where x's type is a generic parameter constrained to *, enum or function:
  // only the descriptor knows how to print such a value.
  bool isToStringOfConstrainedGeneric(parser::CallExpression& call) {
    auto* member = parser::nodeAs<parser::MemberExpression>(call.callee);
    if (!member) return false;
    auto* property = parser::nodeAs<parser::Identifier>(member->property);
    if (member->computed || !member->object || !property) return false;
    if (property->name != "toString") return false;
    return printsThroughDescriptor(global_annotation::getTypeOrNone(*member->object), stdlib_);
  }

  StdlibSymbols& stdlib_;
  IRttiGeneratorHelper& rtti_;
  symbol_table::Symbol* currentClass_ = nullptr;
  std::vector<parser::InterfaceDeclaration*> interfaces_;
};

}  // namespace

std::unique_ptr<IRttiInserter> createRttiInserter(StdlibSymbols& stdlib, IRttiGeneratorHelper& rtti) {
  return std::make_unique<RttiInserterImpl>(stdlib, rtti);
}

}  // namespace kelv::frontend
