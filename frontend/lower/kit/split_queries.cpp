#include "frontend/lower/kit/split_queries.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;

namespace {

class WrittenParameters : public parser::VisitorVisitChildrenByDefault {
 public:
  WrittenParameters() { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::AssignmentExpression& node) override {
    note(node.left.get());
    visitChildren(node);
  }
  void visit(parser::UpdateExpression& node) override {
    note(node.argument.get());
    visitChildren(node);
  }
  std::vector<const symbol_table::Symbol*> found;

 private:
  void note(parser::Node* target) {
    target = target != nullptr ? stripGroupExpressions(target) : nullptr;
    if (target == nullptr || target->nodeKind() != NodeKind::Identifier) return;
    const symbol_table::Symbol* symbol = global_annotation::getSymbol(*target).get();
    const parser::Node* declaration = declarationOf(symbol);
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FormalParameter) return;
    for (const symbol_table::Symbol* known : found) {
      if (known == symbol) return;
    }
    found.push_back(symbol);
  }
};

}  // namespace

void readThroughGetter(parser::Node& copy) {
  const auto& symbol = global_annotation::getSymbol(copy);
  if (symbol && symbol->kind == symbol_table::GetterAndSetterKind) {
    global_annotation::setSymbol(copy, static_cast<symbol_table::GetterAndSetter&>(*symbol).getter);
  }
}

std::vector<const symbol_table::Symbol*> parametersWrittenIn(parser::Node& node) {
  WrittenParameters walk;
  node.accept(walk);
  return std::move(walk.found);
}

bool isSafeToEvaluateTwice(parser::Node* node, const ModifiersResolver& modifiers) {
  while (node != nullptr) {
    if (auto* group = parser::nodeAs<parser::GroupExpression>(node)) {
      node = group->expression.get();
    } else if (auto* cast = parser::nodeAs<parser::CastExpression>(node)) {
      node = cast->expression.get();
    } else {
      break;
    }
  }
  if (node == nullptr) return true;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return !modifiers.isPropertyNode(*node);
    case NodeKind::MemberExpression: {
      auto& member = parser::nodeCast<parser::MemberExpression>(*node);
      if (member.computed || modifiers.isPropertyMember(member) || !member.object) return false;
      if (global_annotation::getTypeOrNone(*member.object).isExternalOrReturnsExternal()) return false;
      return isSafeToEvaluateTwice(member.object.get(), modifiers);
    }
    case NodeKind::SequenceExpression:
      for (auto& element : parser::nodeCast<parser::SequenceExpression>(*node).expressions) {
        if (!isSafeToEvaluateTwice(element.get(), modifiers)) return false;
      }
      return true;
    case NodeKind::GenericInstantiation:
    case NodeKind::ThisExpression:
    case NodeKind::SuperExpression:
    case NodeKind::NullLiteral:
    case NodeKind::UndefinedLiteral:
    case NodeKind::RegExpLiteral:
    case NodeKind::StringLiteral:
    case NodeKind::CharLiteral:
    case NodeKind::NumericLiteral:
    case NodeKind::BooleanLiteral:
      return true;
    default:
      return false;
  }
}

}  // namespace kelv::frontend
