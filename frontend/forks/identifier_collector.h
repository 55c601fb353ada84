#pragma once
#include <string>
#include <vector>

#include "parser/ast/visitor.h"

namespace kelv::frontend {

// The names a parse alternative holds, so that they can be withdrawn with it.
class IdentifierCollector : public parser::VisitorVisitChildrenByDefault {
 public:
  struct Declarator {
    symbol_table::Symbol* symbol;
    std::string name;
  };
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override { identifiers.push_back(&node); }
  void visit(parser::IdentifierType& node) override { typeNames.push_back(&node); }
  // The member name of a qualified type is no reference of its own.
  void visit(parser::MemberedType& node) override { visitChildNode(node.base.get()); }
  // Only the object of a dotted access: its property is a member name.
  void visit(parser::MemberExpression& node) override;
  void visit(parser::VariableDeclarator& node) override;

  std::vector<parser::Identifier*> identifiers;
  std::vector<parser::IdentifierType*> typeNames;
  std::vector<Declarator> declarators;
};

}  // namespace kelv::frontend
