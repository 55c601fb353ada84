/*
 * Walks each program once and lets the rtti helper change functions, constructors, calls, `new`
 * expressions, instance tests and certain toString calls. Parameters are added on entering a
 * function, before its body, whereas arguments are added to a call after its children are done. An
 * optional rider shares the walk: it is told of unary and binary operators as they are finished,
 * and of inserted arguments and rebuilt instance tests as whole subtrees. Interface declarations
 * are collected along the way.
 */
#include "frontend/lower/steps/rtti/rtti_inserter.h"

#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/rtti/enclosing_function_visitor.h"
#include "frontend/lower/kit/expression_slot.h"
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

  void run(Programs& programs, const ReductionRider* rider) override {
    // The rider is borrowed for this run only; the pointer is cleared at the end so that none
    // outlives the call.
    rider_ = rider;
    for (auto& program : programs) program->accept(*this);
    rider_ = nullptr;
  }

  const std::vector<parser::InterfaceDeclaration*>& interfaces() const override { return interfaces_; }

 private:
  using EnclosingFunctionVisitor::visit;

  void visit(parser::Program& node) override {
    // Asked once per program, so the answer holds for every node in it.
    riding_ = rider_ && rider_->rides(node);
    EnclosingFunctionVisitor::visit(node);
    riding_ = false;
  }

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
    // Done before the children are visited, so the walk goes through the call as the rewrite left
    // it.
    if (isToStringOfConstrainedGeneric(node)) rtti_.rewriteToStringCall(node, stack_);
    visitChildren(node);
    // Counted after the children and before the helper adds descriptors, so that the difference in
    // size is exactly what was added.
    const std::size_t count = node.arguments.size();
    rtti_.addCallRttiArguments(node, stack_);
    passed(node, node.arguments, count);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    const std::size_t count = node.arguments.size();
    rtti_.addNewRttiArguments(node, stack_);
    passed(node, node.arguments, count);
  }

  void visit(parser::BinaryExpression& node) override {
    if (node.op != parser::BinaryExpression::Instanceof) {
      visitChildren(node);
      if (rides()) rider_->after(node);
      return;
    }
    // The test is built from the operands: the rider meets them in it, once it stands.
    ++insideTest_;
    visitChildren(node);
    --insideTest_;
    std::unique_ptr<parser::Expression>* slot = node.parent ? findExpressionSlot(*node.parent, node) : nullptr;
    if (slot) rtti_.rewriteInstanceOf(node, *slot, stack_);
    // The rewrite may have put another expression into the slot, so from here the result is
    // reached through the slot; node itself is used only when no filled slot was found.
    if (!rides()) return;
    if (slot && *slot) {
      rider_->within(**slot);
    } else {
      rider_->within(node);
    }
  }

  void visit(parser::UnaryExpression& node) override {
    visitChildren(node);
    if (rides()) rider_->after(node);
  }

  bool rides() const { return riding_ && insideTest_ == 0; }

  // The descriptors put in front of the arguments (the rider looks at no call itself).
  template <typename N>
  void passed(N&, std::vector<std::unique_ptr<parser::Expression>>& arguments, std::size_t before) {
    if (!rides()) return;
    // With 2 arguments before and 5 now, i takes 0, 1 and 2, the three in front. Adding on the
    // left avoids the unsigned wrap-around that a subtraction could cause.
    for (std::size_t i = 0; i + before < arguments.size(); ++i) {
      if (arguments[i]) rider_->within(*arguments[i]);
    }
  }

  // x.toString() where x's type is a generic parameter constrained to *, enum or function:
  // only the descriptor knows how to print such a value.
  bool isToStringOfConstrainedGeneric(parser::CallExpression& call) {
    auto* member = parser::nodeAs<parser::MemberExpression>(call.callee);
    if (!member) return false;
    auto* property = parser::nodeAs<parser::Identifier>(member->property);
    // Only the plain form x.toString counts; an indexed access such as x[toString] is left alone.
    if (member->computed || !member->object || !property) return false;
    if (property->name != "toString") return false;
    return printsThroughDescriptor(global_annotation::getTypeOrNone(*member->object), stdlib_);
  }

  StdlibSymbols& stdlib_;
  IRttiGeneratorHelper& rtti_;
  symbol_table::Symbol* currentClass_ = nullptr;
  std::vector<parser::InterfaceDeclaration*> interfaces_;
  const ReductionRider* rider_ = nullptr;
  bool riding_ = false;
  int insideTest_ = 0;
};

}  // namespace

std::unique_ptr<IRttiInserter> createRttiInserter(StdlibSymbols& stdlib, IRttiGeneratorHelper& rtti) {
  return std::make_unique<RttiInserterImpl>(stdlib, rtti);
}

}  // namespace kelv::frontend
