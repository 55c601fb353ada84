#include "frontend/link/link_helpers.h"
#include "frontend/link/linker.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Records the enclosing class of every method and constructor. Reaches classes at the top
// level, in modules and nested in classes; function bodies are not entered.
class _Visitor : public parser::VisitorNothingByDefault {
 public:
  using VisitorNothingByDefault::visit;

  void visit(parser::ClassDeclaration& node) override { visitStruct(node, node.getSymbol()); }
  void visit(parser::InterfaceDeclaration& node) override { visitStruct(node, node.getSymbol()); }
  void visit(parser::ConstructorDeclaration& node) override { global_annotation::setOwnerClass(node, currentClass); }
  void visit(parser::FunctionDeclaration& node) override {
    if (currentClass) global_annotation::setOwnerClass(node, currentClass);
  }

  std::shared_ptr<symbol_table::Symbol> currentClass;

 private:
  template <typename T>
  void visitStruct(T& node, std::shared_ptr<symbol_table::Symbol> symbol) {
    ScopedClassGuard<> guard(&currentClass);
    currentClass = std::move(symbol);
    visitChildren(node);
  }
};

}  // namespace

void annotateMethodOwners(Programs& programs) {
  for (auto& program : programs) {
    _Visitor annotator;
    program->accept(annotator);
  }
}

}  // namespace kelv::frontend
