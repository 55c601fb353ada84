#include "frontend/check/type_node_collector.h"

#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

class TypeNodeCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::IdentifierType& node) override { found.push_back(&node); }
  void visit(parser::MemberedType& node) override { found.push_back(&node); }
  void visit(parser::ArrayType& node) override { found.push_back(&node); }
  void visit(parser::CallbackType& node) override { found.push_back(&node); }
  void visit(parser::GenericInstantiationType& node) override { found.push_back(&node); }
  void visit(parser::NullableType& node) override { found.push_back(&node); }
  void visit(parser::ExistentType& node) override { found.push_back(&node); }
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

  std::vector<parser::Node*> found;
};

}  // namespace

std::vector<parser::Node*> collectTypeNodes(parser::Program& program) {
  TypeNodeCollector collector;
  program.accept(collector);
  return std::move(collector.found);
}

}  // namespace kelv::frontend
