#pragma once
#include "frontend/lower/kit/tree_rewriting.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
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

  // A function expression has a `this` of its own: the descriptors of the enclosing method's
  // class are read through the method's alias inside it.
  void visit(parser::FunctionExpression& node) override {
    auto pop = stack_.pushScoped(&node);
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
  // An instance field's initializer runs in the constructor, where the class's field-initializer
  // function goes: that function is its method.
  void visit(parser::VariableDeclarator& node) override {
    if (!node.init) return;
    EnclosingFunctionStack::Pop pop;
    if (isFieldDeclarator(&node) && !isStaticFieldDeclarator(&node)) {
      auto enclosing = parser::findEnclosingClass(&node);
      parser::Node* initializer = enclosing.first ? annotation::getClassInfoPointer(*enclosing.first) : nullptr;
      if (initializer) pop = stack_.pushScoped(initializer);
    }
    visitChildExpression(node.init);
    if (pop) pop();
  }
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
