#include "frontend/check/type_node_collector.h"

#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

class TypeNodeWalker : public parser::VisitorVisitChildrenByDefault {
 public:
  explicit TypeNodeWalker(parser::Visitor& typer) : typer_(typer) {}

  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::IdentifierType& node) override { node.accept(typer_); }
  void visit(parser::MemberedType& node) override { node.accept(typer_); }
  void visit(parser::ArrayType& node) override { node.accept(typer_); }
  void visit(parser::CallbackType& node) override { node.accept(typer_); }
  void visit(parser::GenericInstantiationType& node) override { node.accept(typer_); }
  void visit(parser::NullableType& node) override { node.accept(typer_); }
  void visit(parser::ExistentType& node) override { node.accept(typer_); }
  // A method's where clauses on its class's generic parameters are not children of the method, but their
  // constraint types are annotations of the method all the same: member lookups inside it read them.
  void visit(parser::FunctionDeclaration& node) override {
    visitChildren(node);
    if (!node.externalGenericConstraints) return;
    for (auto& constraint : *node.externalGenericConstraints) {
      if (!constraint) continue;
      for (auto& type : constraint->constraints) {
        if (type) type->accept(*this);
      }
    }
  }

 private:
  parser::Visitor& typer_;
};

}  // namespace

void visitTypeNodes(parser::Program& program, parser::Visitor& typer) {
  TypeNodeWalker walker(typer);
  program.accept(walker);
}

}  // namespace kelv::frontend
