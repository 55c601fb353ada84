/*
 * Walks the programs and runs two clean-ups in turn on the function bodies it reaches:
 * dropRepeatedConversions, then dropOverwrittenStores. The visitor's overrides cut the walk short
 * at unused modules and classes, and lead functions, function expressions and constructors to the
 * shared `tidy`. Trees are changed in place, and a body is edited before its children are visited,
 * so nested functions are met in the already shortened body.
 */
#include "frontend/lower/after_dce/redundant/redundant_writes.h"

#include "frontend/dce/dce_result.h"
#include "frontend/lower/after_dce/redundant/overwritten_stores.h"
#include "frontend/lower/after_dce/redundant/reconverted_parameters.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

namespace {

// Visits the live declarations' functions, nested ones too.
class RedundantWrites final : public parser::VisitorVisitChildrenByDefault {
 public:
  RedundantWrites(const ModifiersResolver& modifiers, const DceResult& usage, const TransformationHelper& helper)
      : modifiers_(modifiers), usage_(usage), helper_(helper) {
    skipTypeNodes = true;
  }
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ModuleDeclaration& node) override {
    if (usage_.isModuleUsed(node)) visitChildren(node);
  }
  void visit(parser::ClassDeclaration& node) override {
    // The holders of the program-wide functions are no class of the output, but their functions are.
    if (usage_.isUsed(&node) || &node == helper_.programDecl() || &node == helper_.mainDecl()) visitChildren(node);
  }
  // Usage is asked for modules and classes only, so a function inside a visited class is tidied
  // without a check of its own.
  void visit(parser::FunctionDeclaration& node) override { tidy(node.params, node.body.get(), node); }
  void visit(parser::FunctionExpression& node) override { tidy(node.params, node.body.get(), node); }
  void visit(parser::ConstructorDeclaration& node) override { tidy(node.params, node.body.get(), node); }

 private:
  template <typename Function>
  void tidy(const std::vector<std::unique_ptr<parser::Parameter>>& parameters, parser::BlockStatement* body,
            Function& function) {
    // A function without a body skips both clean-ups, but its children are still visited.
    if (body != nullptr) {
      dropRepeatedConversions(parameters, *body);
      dropOverwrittenStores(body->body, parameters, modifiers_);
    }
    visitChildren(function);
  }

  const ModifiersResolver& modifiers_;
  const DceResult& usage_;
  const TransformationHelper& helper_;
};

}  // namespace

void removeRedundantWrites(Programs& programs, const ModifiersResolver& modifiers, const DceResult& usage,
                           const TransformationHelper& helper) {
  RedundantWrites walk(modifiers, usage, helper);
  for (auto& program : programs) {
    if (program) walk.visit(*program);
  }
}

}  // namespace kelv::frontend
