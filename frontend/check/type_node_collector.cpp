#include "frontend/check/type_node_collector.h"

#include "frontend/check/expected_types.h"
#include "frontend/check/type_store.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Finds a node below a type node that the settling would give the error type: a type node or parameter
// without a type, or with the none type.
class UntypedTypeNodeFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  bool found = false;

  using VisitorVisitChildrenByDefault::visit;
#define KELV_UNTYPED_VISIT(Name)                              \
  void visit(parser::Name& node) override {                   \
    const KelvType* type = global_annotation::findType(node); \
    if (type == nullptr || type->isNone()) found = true;      \
    if (!found) visitChildren(node);                          \
  }
  KELV_TYPE_NODE_VISITS(KELV_UNTYPED_VISIT)
  KELV_UNTYPED_VISIT(FormalParameter)
  KELV_UNTYPED_VISIT(GenericParameter)
#undef KELV_UNTYPED_VISIT
};

class TypeNodeWalker : public parser::VisitorVisitChildrenByDefault {
 public:
  TypeNodeWalker(parser::Visitor& typer, common::PointerSet<parser::Node>& statementsToSettle)
      : typer_(typer), statementsToSettle_(statementsToSettle) {}

  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::IdentifierType& node) override { type(node); }
  void visit(parser::MemberedType& node) override { type(node); }
  void visit(parser::ArrayType& node) override { type(node); }
  void visit(parser::CallbackType& node) override { type(node); }
  void visit(parser::GenericInstantiationType& node) override { type(node); }
  void visit(parser::NullableType& node) override { type(node); }
  void visit(parser::ExistentType& node) override { type(node); }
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
  void visit(parser::BlockStatement& node) override {
    if (statement_ != nullptr || !isDeclarationBody(node)) {
      visitChildren(node);
      return;
    }
    for (auto& statement : node.body) {
      statement_ = statement.get();
      marked_ = false;
      visitChildStatement(statement);
    }
    statement_ = nullptr;
  }
  // Parameters inside a body are typed with the body.
  void visit(parser::FormalParameter& node) override {
    mark();
    visitChildren(node);
  }
  void visit(parser::GenericParameter& node) override {
    mark();
    visitChildren(node);
  }

 private:
  template <typename Node>
  void type(Node& node) {
    if (statement_ == nullptr || marked_) {
      node.accept(typer_);
      return;
    }
    const std::uint64_t before = type_store::provisionalStores();
    node.accept(typer_);
    if (type_store::provisionalStores() != before) {
      mark();
      return;
    }
    UntypedTypeNodeFinder finder;
    node.accept(finder);
    if (finder.found) mark();
  }

  void mark() {
    if (statement_ == nullptr || marked_) return;
    marked_ = true;
    statementsToSettle_.insert(statement_);
  }

  parser::Visitor& typer_;
  common::PointerSet<parser::Node>& statementsToSettle_;
  // The statement of an outermost function or constructor body being walked.
  parser::Statement* statement_ = nullptr;
  bool marked_ = false;
};

}  // namespace

void visitTypeNodes(parser::Program& program, parser::Visitor& typer,
                    common::PointerSet<parser::Node>& statementsToSettle) {
  TypeNodeWalker walker(typer, statementsToSettle);
  program.accept(walker);
}

}  // namespace kelv::frontend
