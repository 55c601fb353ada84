/*
 * Splices queued statements around the statement being visited while its list is walked. Hooks
 * fill two queues, before_ and after_, which all nesting levels share. walkList moves a cursor
 * (currentList_, currentOwner_, index_) along one list, and flushPending inserts at that cursor
 * and moves it past what it put in. A nested walk sets its own cursor and ListGuard brings back
 * the outer one.
 */
#include "frontend/lower/kit/new_stmts_inserter.h"

#include <functional>
#include <iterator>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"

namespace kelv::frontend {

// Nothing enters the tree here: the statement waits in the queue for the next flush, behind those
// queued earlier.
void StatementSink::insertBefore(std::unique_ptr<parser::Statement> statement) {
  visitor_->before_.push_back(std::move(statement));
}

void StatementSink::insertAfter(std::unique_ptr<parser::Statement> statement) {
  visitor_->after_.push_back(std::move(statement));
}

NewStmtsInserterVisitor::NewStmtsInserterVisitor(TransformationHelper& helper)
    : nodeCreator(&helper.nodeCreator()), helper(&helper) {}

NewStmtsInserterVisitor::~NewStmtsInserterVisitor() = default;

namespace {

// Saves the walk position and restores it when the nested walk ends, also on an exception.
class ListGuard {
 public:
  // The references reach the visitor's own cursor fields, while the saved members copy their
  // values before walkList or visitNestedStatement overwrites them.
  ListGuard(std::vector<std::unique_ptr<parser::Statement>>*& list, parser::Node*& owner, std::size_t& index)
      : list_(list), owner_(owner), index_(index), savedList_(list), savedOwner_(owner), savedIndex_(index) {}
  ~ListGuard() {
    list_ = savedList_;
    owner_ = savedOwner_;
    index_ = savedIndex_;
  }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;

 private:
  std::vector<std::unique_ptr<parser::Statement>>*& list_;
  parser::Node*& owner_;
  std::size_t& index_;
  std::vector<std::unique_ptr<parser::Statement>>* savedList_;
  parser::Node* savedOwner_;
  std::size_t savedIndex_;
};

}  // namespace

// The size is read anew at each step because flushes lengthen the list. Take [A, B] with X queued
// before A and Y after it: X goes in at 0 and index_ becomes 1, which is A again; Y goes in at 2
// and index_ becomes 2; the increment then lands on B at 3. The inserted X and Y are not visited
// by this walk.
void NewStmtsInserterVisitor::walkList(parser::Node* owner, std::vector<std::unique_ptr<parser::Statement>>& list) {
  ListGuard guard(currentList_, currentOwner_, index_);
  currentList_ = &list;
  currentOwner_ = owner;
  index_ = 0;
  while (index_ < list.size()) {
    StatementSink statementSink(*this);
    if (onStatement(list[index_], statementSink) == 1) visitChildStatement(list[index_]);
    // Before must be flushed first: it leaves index_ on the statement again, and the After
    // position, index_ + 1, counts from there.
    flushPending(Queue::Before);
    flushPending(Queue::After);
    ++index_;
  }
}

void NewStmtsInserterVisitor::visitStatementList(std::vector<std::unique_ptr<parser::Statement>>& list) {
  // The owner of the list is the parent of its statements; an empty list gets nothing inserted.
  if (list.empty()) return;
  walkList(list.front()->parent, list);
}

void NewStmtsInserterVisitor::flushPending(Queue queue) {
  auto& pending = queue == Queue::Before ? before_ : after_;
  // Without a list to insert into, the queue is kept for a later flush rather than dropped.
  if (pending.empty() || !currentList_ || !currentOwner_) return;
  const std::size_t position = queue == Queue::Before ? index_ : index_ + 1;
  const std::size_t count = pending.size();
  insertStatementsWithParent(nodeCreator->nodeCreator(), *currentOwner_, *currentList_, position, pending);
  index_ += count;
}

void NewStmtsInserterVisitor::visitNestedStatement(std::unique_ptr<parser::Statement>& slot) {
  if (!slot) return;
  visitChildStatement(slot);
  // What must follow the statement belongs to the slot too, not after the outer statement.
  if (before_.empty() && after_.empty()) return;
  // For `if (a) x = f();` with T queued before and U after, the slot becomes a block and the
  // cursor points at its first statement, so the two flushes give `{ T; x = f(); U; }`.
  parser::BlockStatement& block = helper->ensureBlock(slot);
  ListGuard guard(currentList_, currentOwner_, index_);
  currentList_ = &block.body;
  currentOwner_ = &block;
  index_ = 0;
  flushPending(Queue::Before);
  flushPending(Queue::After);
}

void NewStmtsInserterVisitor::visit(parser::Program& node) { walkList(&node, node.body); }
void NewStmtsInserterVisitor::visit(parser::BlockStatement& node) { walkList(&node, node.body); }
void NewStmtsInserterVisitor::visit(parser::ClassDeclaration& node) { walkList(&node, node.body); }
void NewStmtsInserterVisitor::visit(parser::ModuleDeclaration& node) { walkList(&node, node.body); }

void NewStmtsInserterVisitor::visit(parser::SwitchCase& node) {
  visitChildExpression(node.test);
  walkList(&node, node.consequent);
}

// For `outer: for (...)` the list element is the label, not the loop. Climbing over labels lets
// such a loop count as standing in the list, so what its header needs goes before the label.
bool NewStmtsInserterVisitor::standsInCurrentList(parser::Node& node) const {
  parser::Node* statement = &node;
  while (statement->parent && statement->parent->nodeKind() == parser::NodeKind::LabeledStatement) {
    statement = statement->parent;
  }
  return currentList_ && index_ < currentList_->size() && (*currentList_)[index_].get() == statement;
}

void NewStmtsInserterVisitor::visitBelowHeader(parser::Node& node, const std::function<void()>& visitBody) {
  if (standsInCurrentList(node)) {
    flushPending(Queue::Before);
    flushPending(Queue::After);
    visitBody();
    return;
  }
  // An `else if` (or a loop that is the body of another statement) is no element of the list:
  // what its header needs must not run before the statements that enclose it, nor go into its
  // own branches. It stays queued past them; the nested-statement visit of the enclosing
  // statement makes this one a block and puts it there.
  auto heldBefore = std::move(before_);
  auto heldAfter = std::move(after_);
  // The body starts with empty queues; otherwise its first inner list would flush the header's
  // statements into a branch.
  before_.clear();
  after_.clear();
  visitBody();
  // What the body left queued goes behind the header's statements, as the header is evaluated
  // first. In `if (a) x(); else if (b) y();` a T queued by b ends up as `else { T; if (b) y(); }`.
  heldBefore.insert(heldBefore.end(), std::make_move_iterator(before_.begin()), std::make_move_iterator(before_.end()));
  heldAfter.insert(heldAfter.end(), std::make_move_iterator(after_.begin()), std::make_move_iterator(after_.end()));
  before_ = std::move(heldBefore);
  after_ = std::move(heldAfter);
}

void NewStmtsInserterVisitor::visit(parser::IfStatement& node) {
  visitChildExpression(node.test);
  visitBelowHeader(node, [&] {
    visitNestedStatement(node.consequent);
    visitNestedStatement(node.alternate);
  });
}

// Both parameters are the same object: `node` gives its place in the list, `loop` its parts.
void NewStmtsInserterVisitor::visitForEach(parser::Node& node, parser::ForEach& loop) {
  visitChildStatement(loop.left);
  visitChildExpression(loop.right);
  visitBelowHeader(node, [&] { visitNestedStatement(loop.body); });
}

void NewStmtsInserterVisitor::visit(parser::ForInStatement& node) { visitForEach(node, node); }
void NewStmtsInserterVisitor::visit(parser::ForEachStatement& node) { visitForEach(node, node); }

void NewStmtsInserterVisitor::visit(parser::ForStatement& node) {
  visitChildStatement(node.init);
  visitChildExpression(node.test);
  visitChildExpression(node.update);
  visitNestedStatement(node.body);
}

void NewStmtsInserterVisitor::visit(parser::WhileStatement& node) {
  visitChildExpression(node.test);
  visitNestedStatement(node.body);
}

void NewStmtsInserterVisitor::visit(parser::WithStatement& node) {
  visitChildExpression(node.object);
  visitNestedStatement(node.body);
}

void NewStmtsInserterVisitor::visit(parser::DoWhileStatement& node) {
  visitNestedStatement(node.body);
  visitChildExpression(node.test);
}

void NewStmtsInserterVisitor::visit(parser::LabeledStatement& node) { visitNestedStatement(node.body); }

}  // namespace kelv::frontend
