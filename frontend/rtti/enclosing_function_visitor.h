#pragma once
#include "frontend/transform/tree_rewriting.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

// A walk that keeps the functions and constructors around the visited node on a stack, for
// the descriptor lookups of the rtti service. The hooks run once the node is on the stack,
// before its children are visited.
class EnclosingFunctionVisitor : public parser::VisitorVisitChildrenByDefault {
 public:
  // The type visits below do nothing: type subtrees are not even entered.
  EnclosingFunctionVisitor() { skipTypeNodes = true; }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ConstructorDeclaration& node) override {
    auto pop = stack_.pushScoped(&node);
    enterConstructor(node);
    visitChildren(node);
    pop();
  }

  void visit(parser::FunctionDeclaration& node) override {
    auto pop = stack_.pushScoped(&node);
    enterFunction(node);
    visitChildren(node);
    pop();
  }

  // None of the walks acts on names, parameters or types, and no expression stands below
  // them: their subtrees are left unvisited.
  void visit(parser::MemberExpression& node) override {
    visitChildExpression(node.object);
    if (node.computed || !node.property || node.property->kind != parser::NodeKind::Identifier) {
      visitChildExpression(node.property);
    }
  }
  void visit(parser::VariableDeclarator& node) override { visitChildExpression(node.init); }
  void visit(parser::Identifier&) override {}
  void visit(parser::FormalParameter&) override {}
  void visit(parser::GenericParameter&) override {}
  KELV_TYPE_NODE_VISITS(KELV_SKIP_VISIT)
  void visit(parser::DocComment&) override {}

 protected:
  virtual void enterConstructor(parser::ConstructorDeclaration&) {}
  virtual void enterFunction(parser::FunctionDeclaration&) {}

  EnclosingFunctionStack stack_{nullptr};
};

}  // namespace kelv::frontend
