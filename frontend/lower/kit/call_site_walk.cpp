/*
 * Walks a tree once, going below each call, construction and constructor before handing that node
 * to the rewriters in list order. Both entry functions build a walker for the one run, and it
 * borrows the caller's rewriter list. An empty list ends the run before any node is visited.
 */
#include "frontend/lower/kit/call_site_walk.h"

#include "parser/ast/nodes.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

class CallSiteWalk final : private parser::VisitorVisitChildrenByDefault {
 public:
  explicit CallSiteWalk(const std::vector<ICallSiteRewriter*>& rewriters) : rewriters_(rewriters) {}

  void run(Programs& programs) {
    for (auto& program : programs) program->accept(*this);
  }
  void run(parser::Node& root) { root.accept(*this); }

 private:
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    // The children are done by now: in f(g()) the hooks run for g() before f(...). A later
    // rewriter finds the node as the earlier ones left it.
    for (ICallSiteRewriter* rewriter : rewriters_) rewriter->afterCall(node);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    for (ICallSiteRewriter* rewriter : rewriters_) rewriter->afterNew(node);
  }

  void visit(parser::ConstructorDeclaration& node) override {
    visitChildren(node);
    for (ICallSiteRewriter* rewriter : rewriters_) rewriter->afterConstructor(node);
  }

  const std::vector<ICallSiteRewriter*>& rewriters_;
};

}  // namespace

void rewriteCallSites(Programs& programs, const std::vector<ICallSiteRewriter*>& rewriters) {
  if (rewriters.empty()) return;
  CallSiteWalk(rewriters).run(programs);
}

void rewriteCallSitesIn(parser::Node& root, const std::vector<ICallSiteRewriter*>& rewriters) {
  if (rewriters.empty()) return;
  CallSiteWalk(rewriters).run(root);
}

}  // namespace kelv::frontend
