#include "frontend/check/expected_types.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

using global_annotation::findType;
using global_annotation::setType;

// Settles the provisional type of one expression against what its position expects.
void resolveWith(parser::Node* node, const KelvType& expected) {
  if (!node) return;
  const KelvType* type = findType(*node);
  if (!type || type->getTag() != KelvType::TypeList) return;
  if (!expected.isNone() && !expected.isError() && type->typeListContains(expected)) {
    setType(*node, expected);
  } else {
    setType(*node, type->resolveTypeList());
  }
}

class ExpectedTypePass : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

#define KELV_SETTLE_VISIT(Name)               \
  void visit(parser::Name& node) override {   \
    settleChildren(node);                     \
  }
  KELV_VISIT_ORDER(KELV_SETTLE_VISIT)
#undef KELV_SETTLE_VISIT

 private:
  template <typename N>
  void settleChildren(N& node) {
    resolveWith(&node, KelvType::noneType());
    expectChildren(node);
    visitChildren(node);
  }

  template <typename N>
  void expectChildren(N&) {}
  void expectChildren(parser::VariableDeclaration& node) {
    if (!node.type) return;
    const KelvType* declared = findType(*node.type);
    if (!declared) return;
    for (auto& declarator : node.declarations) {
      if (declarator) resolveWith(declarator->init.get(), *declared);
    }
  }
  void expectChildren(parser::AssignmentExpression& node) {
    if (!node.left || !node.right) return;
    if (const KelvType* target = findType(*node.left)) resolveWith(node.right.get(), *target);
  }
  void expectChildren(parser::CallExpression& node) { expectArguments(node.callee.get(), node.arguments); }
  void expectChildren(parser::NewExpression& node) { expectArguments(node.callee.get(), node.arguments); }

  void expectArguments(parser::Expression* callee, std::vector<std::unique_ptr<parser::Expression>>& arguments) {
    if (!callee) return;
    const KelvType* type = findType(*callee);
    if (!type || type->getTag() != KelvType::Callable || type->isExternalOrReturnsExternal()) return;
    auto parameters = type->getParameterTypes(arguments.size());
    if (!parameters) return;
    for (std::size_t i = 0; i < arguments.size() && i < parameters->size(); ++i) {
      resolveWith(arguments[i].get(), (*parameters)[i]);
    }
  }
};

}  // namespace

void propagateExpectedTypes(StdlibSymbols&, PrimitiveWrapperMapper&, Programs& programs) {
  ExpectedTypePass pass;
  for (auto& program : programs) program->accept(pass);
}

}  // namespace kelv::frontend
