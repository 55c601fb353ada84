/*
 * Edits the syntax tree in place in two independent passes: one puts the second expression of a
 * parenthesized sequence in place of the whole initializer, the other drops marked statements from
 * their blocks. The implementation keeps no state between calls.
 */
#include "frontend/link/simplifier_after_linker.h"

#include <algorithm>

#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

namespace {

class SimplifierAfterLinkerImpl : public ISimplifierAfterLinker {
 public:
  void unwrap(const std::vector<parser::VariableDeclarator*>& declarators) override {
    for (parser::VariableDeclarator* declarator : declarators) {
      // Only the library writes the form; anything else is left as it is.
      auto* group = declarator->init && declarator->init->kind == parser::NodeKind::GroupExpression
                        ? static_cast<parser::GroupExpression*>(declarator->init.get())
                        : nullptr;
      auto* sequence = group && group->expression && group->expression->kind == parser::NodeKind::SequenceExpression
                           ? static_cast<parser::SequenceExpression*>(group->expression.get())
                           : nullptr;
      // A missing or null second expression leaves the initializer untouched, so the declarator
      // never ends up with an empty one.
      if (!sequence || sequence->expressions.size() < 2 || !sequence->expressions[1]) continue;
      // Taken out first, because assigning init below destroys the group and the sequence that
      // owned it.
      std::unique_ptr<parser::Expression> value = std::move(sequence->expressions[1]);
      // The nodes that enclosed the value are about to go, so its parent must be the declarator.
      value->parent = declarator;
      declarator->init = std::move(value);
    }
  }

  void removeMarkedStatements(const std::vector<parser::BlockStatement*>& blocks) override {
    for (parser::BlockStatement* block : blocks) {
      auto& statements = block->body;
      statements.erase(std::remove_if(statements.begin(), statements.end(),
                                      [](const std::unique_ptr<parser::Statement>& statement) {
                                        // Null entries are tested first and stay in the block.
                                        return statement && annotation::isDirectiveNode(*statement);
                                      }),
                       statements.end());
    }
  }
};

}  // namespace

std::unique_ptr<ISimplifierAfterLinker> createSimplifierAfterLinker() {
  return std::make_unique<SimplifierAfterLinkerImpl>();
}

}  // namespace kelv::frontend
