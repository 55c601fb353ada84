/*
 * Rearranges the tree so that modifiers written before a dotted module name apply to the innermost
 * module. The walk enters module bodies as well as the program's own list, and in each list stops
 * at the first statement that is neither a module nor a modifier chain around one. The
 * whole-program pass and the one-statement-at-a-time class share processSlot, which keeps their
 * results alike.
 */
#include "parser/module_renesting.h"

#include "parser/ast/visitor.h"

namespace kelv::parser {

namespace {

class _Visitor : public VisitorNothingByDefault {
 public:
  _Visitor() {
    trackExpressionSlots = false;
    trackStatementSlots = false;
  }

  void visit(Program& node) override { process(node.body); }
  void visit(ModuleDeclaration& node) override { process(node.body); }
  using VisitorNothingByDefault::visit;

  // One statement of a list, in order; false when the statement ends the leading run.
  bool processSlot(std::unique_ptr<Statement>& slot) {
    if (!slot) return false;
    if (slot->kind == NodeKind::ModuleDeclaration) {
      slot->accept(*this);
      return true;
    }
    if (slot->kind != NodeKind::StatementModifier) return false;

    auto* outer = static_cast<StatementModifier*>(slot.get());
    // Several modifiers nest, so the module hangs on the last one of the chain.
    StatementModifier* innermost = outer;
    while (innermost->modified && innermost->modified->kind == NodeKind::StatementModifier) {
      innermost = static_cast<StatementModifier*>(innermost->modified.get());
    }
    if (!innermost->modified || innermost->modified->kind != NodeKind::ModuleDeclaration) return false;
    slot->accept(*this);

    auto* first = static_cast<ModuleDeclaration*>(innermost->modified.get());
    // A module that is not synthesized has no dotted name to descend through, so its modifiers
    // already sit in the right place.
    if (first->synthesized) renest(slot, *innermost, *first);
    return true;
  }

 private:
  // Only the leading run of modules and modifier chains around modules is examined.
  void process(std::vector<std::unique_ptr<Statement>>& list) {
    for (auto& slot : list) {
      if (!processSlot(slot)) return;
    }
  }

  // For public module a.b.c, holder ends at b and the tree public > a > b > c becomes a > b >
  // public > c.
  static void renest(std::unique_ptr<Statement>& slot, StatementModifier& innermost, ModuleDeclaration& first) {
    ModuleDeclaration* holder = &first;
    while (true) {
      if (holder->body.empty() || !holder->body.front() || holder->body.front()->kind != NodeKind::ModuleDeclaration) {
        // Nothing has been moved yet, so the tree is left as it was.
        return;
      }
      auto* next = static_cast<ModuleDeclaration*>(holder->body.front().get());
      if (!next->synthesized) break;
      holder = next;
    }
    // All three owners are emptied before any is refilled, so no node is destroyed on the way. The
    // raw pointers stay valid because moving a unique_ptr does not move its node.
    Node* previousParent = slot->parent;
    std::unique_ptr<Statement> chain = std::move(slot);
    std::unique_ptr<Statement> outerModule = std::move(innermost.modified);
    std::unique_ptr<Statement> written = std::move(holder->body.front());

    chain->parent = holder;
    written->parent = &innermost;
    outerModule->parent = previousParent;
    holder->body.front() = std::move(chain);
    innermost.modified = std::move(written);
    slot = std::move(outerModule);
  }
};

}  // namespace

void runPostParseVisitor(Program& program) {
  _Visitor visitor;
  visitor.visit(program);
}

void ModuleRenesting::renestTopLevel(std::unique_ptr<Statement>& slot) {
  // Once a statement has ended the run, later ones are left alone.
  if (!inLeadingRun_) return;
  _Visitor visitor;
  inLeadingRun_ = visitor.processSlot(slot);
}

}  // namespace kelv::parser
