#include "frontend/sema/class_field_collector.h"

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Every visit not defined here does nothing, so bodies of members are never entered.
class FieldDeclaratorCollector : public parser::VisitorAssertByDefault {
 public:
  using VisitorAssertByDefault::visit;

  void visit(parser::ClassDeclaration& node) override {
    if (entered_) return;  // a nested class keeps its own fields
    entered_ = true;
    visitChildStatements(node.body);
  }
  void visit(parser::StatementModifier& node) override { visitChildren(node); }
  void visit(parser::VariableStatement& node) override { visitChildren(node); }
  void visit(parser::VariableDeclaration& node) override {
    for (auto& declarator : node.declarations) {
      if (declarator) visit(*declarator);
    }
  }
  void visit(parser::VariableDeclarator& node) override { fields.push_back(&node); }

  std::vector<parser::VariableDeclarator*> fields;

 private:
  bool entered_ = false;
};

}  // namespace

std::vector<parser::VariableDeclarator*> collectFieldDeclarators(parser::ClassDeclaration& declaration) {
  FieldDeclaratorCollector collector;
  collector.visit(declaration);
  return std::move(collector.fields);
}

}  // namespace kelv::frontend
