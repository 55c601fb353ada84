/*
 * Gives each kind of statement its blocks, edges and scopes. The branching visitors share one
 * pattern: split, wire the side blocks, make each one current while its part is visited, then make
 * N current. Because a split moves successors along, edges wired before a part is visited end up
 * leaving the last block of that part. Loops get no edge back to their start, so the graph shows
 * one pass through the body. Jumps find their target and the scopes to close in the scopes that
 * the enclosing visitors have pushed, so each push must stay paired with its pop around the
 * visited part.
 */
#include "frontend/flow/cfg_from_ast.h"
#include "frontend/flow/enum_values.h"
#include "frontend/flow/flow_facts.h"
#include "frontend/flow/function_expressions_collector.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"

// The shapes of statements. To split is to give a new block N the successors of the
// current block C; C keeps what was emitted so far.
namespace kelv::frontend {

using parser::NodeKind;
using Builder = CfgGraph::Builder;

namespace {

// Each scope kind is a bit position, so one mask can ask for the innermost scope of several kinds
// at once.
constexpr std::uint32_t kLoopOrSwitch = (1u << Builder::LoopScope) | (1u << Builder::SwitchScope);
constexpr std::uint32_t kLoop = 1u << Builder::LoopScope;
constexpr std::uint32_t kFunction = 1u << Builder::FunctionScope;

// The labelled statement a jump names: the nearest enclosing one with that label.
const parser::LabeledStatement* findLabeledStatement(const parser::Node& jump, const std::string& label) {
  for (const parser::Node* above = jump.parent; above; above = above->parent) {
    const auto* labeled = parser::nodeAs<parser::LabeledStatement>(above);
    if (!labeled) continue;
    if (labeled->label && labeled->label->name == label) return labeled;
  }
  return nullptr;
}

}  // namespace

void CfgGraphFromAstGen::visitStatements(std::vector<std::unique_ptr<parser::Statement>>& statements) {
  for (auto& statement : statements) {
    if (statement) statement->accept(*this);
  }
}

void CfgGraphFromAstGen::visitBlock(parser::BlockStatement& block) { visit(block); }

// Gives a branch a scope even when it is a single statement without braces. A branch that is a
// block gets a second scope inside this one from its own visitor.
void CfgGraphFromAstGen::visitScopedBlock(parser::Statement* statement) {
  const std::uint32_t id = builder_.pushBlockScope();
  if (statement) statement->accept(*this);
  builder_.popScope(id);
}

void CfgGraphFromAstGen::visit(parser::BlockStatement& node) {
  const std::uint32_t id = builder_.pushBlockScope();
  visitStatements(node.body);
  builder_.popScope(id);
}

void CfgGraphFromAstGen::visit(parser::ExpressionStatement& node) { visitExpression(node.expression.get()); }
void CfgGraphFromAstGen::visit(parser::ForHeaderStatement& node) { visitExpression(node.expression.get()); }
void CfgGraphFromAstGen::visit(parser::StatementModifier& node) { visitExpression(node.modified.get()); }

void CfgGraphFromAstGen::visit(parser::WithStatement& node) {
  visitExpression(node.object.get());
  visitExpression(node.body.get());
}

void CfgGraphFromAstGen::visit(parser::VariableStatement& node) {
  if (node.declaration) visit(*node.declaration);
}

void CfgGraphFromAstGen::visit(parser::VariableDeclaration& node) {
  for (auto& declarator : node.declarations) {
    if (declarator) visit(*declarator);
  }
}

// Without local variables the initializer still runs: its reads and calls count.
void CfgGraphFromAstGen::visit(parser::VariableDeclarator& node) {
  if (flags_ & NoLocalVariables) {
    visitExpression(node.init.get());
  } else {
    declareVariable(node);
  }
}

void CfgGraphFromAstGen::visit(parser::IfStatement& node) {
  visitExpression(node.test.get());
  // The test has been visited by now, so the fork starts from its last block. Without an alternate
  // the second side block stays empty and serves as the path around the consequent.
  const Branch branch = eitherPath();
  builder_.setCurrent(branch.first);
  visitScopedBlock(node.consequent.get());
  if (node.alternate) {
    builder_.setCurrent(branch.second);
    visitScopedBlock(node.alternate.get());
  }
  builder_.setCurrent(branch.next);
}

void CfgGraphFromAstGen::visit(parser::WhileStatement& node) {
  visitExpression(node.test.get());
  const Branch branch = optionalPath();
  builder_.setCurrent(branch.first);
  // Break and continue share a target here: with no edge back to the test, the end of one pass is
  // the block after the loop. The scope is pushed and popped while blocks of the body are current,
  // so its scope actions stay off the path that skips the loop.
  const std::uint32_t id = builder_.pushLoopScope(branch.next, branch.next);
  visitExpression(node.body.get());
  builder_.popScope(id);
  builder_.setCurrent(branch.next);
}

// The test has a block of its own between the body and what follows: `continue` reaches
// it, `break` goes past it.
void CfgGraphFromAstGen::visit(parser::DoWhileStatement& node) {
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t body = builder_.newCurrentBlock();
  const std::uint64_t test = builder_.newBlock();
  // There is no edge from current to next, because the body runs at least once. The test is
  // visited after the loop scope is popped, so it lies outside that scope.
  builder_.addEdge(current, body);
  builder_.addEdge(body, test);
  builder_.addEdge(test, next);
  const std::uint32_t id = builder_.pushLoopScope(next, test);
  visitExpression(node.body.get());
  builder_.popScope(id);
  builder_.setCurrent(test);
  visitExpression(node.test.get());
  builder_.setCurrent(next);
}

// The init statement always runs, so it goes before the branch, in a scope of its own that
// ends after the loop; the test and the body lie on the path that the edge C->N skips.
void CfgGraphFromAstGen::visit(parser::ForStatement& node) {
  const std::uint32_t initScope = builder_.pushBlockScope();
  visitExpression(node.init.get());
  // For `for (var i = 0; i < n; i++) g(i)`, current holds declare i and assign i; body holds use
  // i, use n, use i, use g; update holds use i and assign i. Both current and update lead to next.
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t body = builder_.newBlock();
  const std::uint64_t update = builder_.newBlock();
  builder_.addEdge(current, body);
  builder_.addEdge(current, next);
  builder_.addEdge(body, update);
  builder_.addEdge(update, next);
  builder_.setCurrent(body);
  const std::uint32_t id = builder_.pushLoopScope(next, next);
  visitExpression(node.test.get());
  visitExpression(node.body.get());
  builder_.setCurrent(update);
  visitExpression(node.update.get());
  builder_.popScope(id);
  builder_.setCurrent(next);
  // Popped with next current, so that the end of the init scope lies on the path through the loop
  // as well as on the one around it.
  builder_.popScope(initScope);
}

void CfgGraphFromAstGen::visit(parser::ForInStatement& node) { visitForEach(node); }
void CfgGraphFromAstGen::visit(parser::ForEachStatement& node) { visitForEach(node); }

void CfgGraphFromAstGen::visitForEach(parser::ForEach& node) {
  // The collection is evaluated once, before the fork. The loop target is assigned at the head of
  // the side block, so the path for an empty collection leaves it unassigned. `for (x in xs) f(x)`
  // records use xs in current, then assign x, use x, use f in the side block.
  visitExpression(node.right.get());
  const Branch branch = optionalPath();
  builder_.setCurrent(branch.first);
  const std::uint32_t id = builder_.pushLoopScope(branch.next, branch.next);
  if (auto* header = parser::nodeAs<parser::ForHeaderStatement>(node.left)) {
    if (header->expression) {
      if (symbol_table::Symbol* target = trackedTarget(*header->expression)) {
        builder_.addAssignAction(target, header->expression.get());
      }
    }
  }
  visitExpression(node.body.get());
  builder_.popScope(id);
  builder_.setCurrent(branch.next);
}

void CfgGraphFromAstGen::visit(parser::LabeledStatement& node) {
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t body = builder_.newCurrentBlock();
  builder_.addEdge(current, body);
  builder_.addEdge(body, next);
  // The scope is registered under the address of the node, which is what findLabeledStatement
  // gives back to a jump, so two statements with the same label stay apart.
  const std::uint32_t id = builder_.pushLabelScope(&node, next);
  visitExpression(node.body.get());
  builder_.popScope(id);
  builder_.setCurrent(next);
}

void CfgGraphFromAstGen::jump(std::uint32_t scopeToClose, std::uint64_t target) {
  // The split must come first: it moves the old successors to next, which leaves the edge to
  // target as the only way out of current. In `while (t) { break; g(); }` the body block leads to
  // the block after the loop, and use g goes into a block that nothing leads to. Scopes are closed
  // while current is still being filled, so their ends are recorded on the jumping path.
  const auto [next, current] = builder_.splitBlock();
  builder_.closeScopesTo(scopeToClose);
  builder_.addEdge(current, target);
  builder_.setCurrent(next);
}

void CfgGraphFromAstGen::visit(parser::BreakStatement& node) {
  if (node.label) {
    const parser::Node* labeled = findLabeledStatement(node, node.label->name);
    // Every scope between the jump and the labelled statement is closed on the way out, not just
    // the innermost one.
    jump(builder_.labelScope(labeled), builder_.labelTarget(labeled));
  } else if (builder_.hasBreakTarget()) {
    // A break with no enclosing loop or switch records nothing, and the code after it stays
    // reachable.
    jump(builder_.innermostScope(kLoopOrSwitch), builder_.breakTarget());
  }
}

void CfgGraphFromAstGen::visit(parser::ContinueStatement& node) {
  if (node.label) {
    const parser::Node* labeled = findLabeledStatement(node, node.label->name);
    jump(builder_.labelScope(labeled), builder_.labelTarget(labeled));
  } else if (builder_.hasContinueTarget()) {
    // The mask leaves out switch scopes, so a continue inside a switch passes through it to the
    // enclosing loop and closes the switch scope as well.
    jump(builder_.innermostScope(kLoop), builder_.continueTarget());
  }
}

// No edge leaves the returning block: a path that returns never reaches the body's end.
void CfgGraphFromAstGen::visit(parser::ReturnStatement& node) {
  visitExpression(node.argument.get());
  // The argument is visited before the scopes are closed, since it may read variables that live in
  // them. The split then takes the old successors away from the returning block, and the
  // statements after the return go into a block without predecessors.
  builder_.closeScopesTo(builder_.innermostScope(kFunction));
  builder_.setCurrent(builder_.splitBlock().first);
}

void CfgGraphFromAstGen::visit(parser::ThrowStatement& node) {
  visitExpression(node.argument.get());
  // No edge to a handler is added here; the visitor of the enclosing try statement wires the
  // handlers itself.
  if (flags_ & ThrowClosesScopes) builder_.closeAllScopes();
  builder_.setCurrent(builder_.splitBlock().first);
}

// Every enumerator's value is matched by some case (through its enumerator symbol).
bool CfgGraphFromAstGen::coversEnumeration(parser::SwitchStatement& node) {
  if (!node.discriminant) return false;
  parser::EnumDeclaration* enumeration = flow::enumerationOf(*node.discriminant);
  if (!enumeration) return false;
  const std::set<std::int64_t>* values = enumValues_.enumValues(*enumeration);
  if (!values) return false;
  // Works on values, not names, so enumerators that share a value are covered together: with A =
  // 0, B = 1 and C = 1, the set is {0, 1} and the cases A and B empty it. A test that does not
  // resolve to an enumerator, such as a plain number, removes nothing, and a repeated case does no
  // harm.
  std::set<std::int64_t> remaining = *values;
  for (auto& switchCase : node.cases) {
    if (!switchCase || !switchCase->test) continue;
    const auto& symbol = global_annotation::getSymbol(*stripGroupExpressions(switchCase->test.get()));
    auto* enumerator = parser::nodeAs<parser::Enumerator>(symbol ? declarationOf(*symbol) : nullptr);
    if (!enumerator) continue;
    if (const auto value = enumValues_.enumeratorValue(*enumerator)) {
      remaining.erase(*value);
    }
  }
  return remaining.empty();
}

void CfgGraphFromAstGen::visit(parser::SwitchStatement& node) {
  if (node.cases.empty()) {
    visitExpression(node.discriminant.get());
    return;
  }
  const auto [next, current] = builder_.splitBlock();
  // A break closes the switch scope itself and goes straight to next. Control that runs off the
  // last case passes through end, where popScope closes the scope, so neither path closes it
  // twice.
  const std::uint64_t end = builder_.newBlock();
  std::vector<std::uint64_t> caseBlocks;
  bool hasDefault = false;
  for (std::size_t i = 0; i < node.cases.size(); ++i) {
    caseBlocks.push_back(builder_.newBlock());
    builder_.addEdge(current, caseBlocks[i]);
    // The fall-through edge is wired before the case is visited. If the case ends in a break, the
    // split in jump moves this edge to the unreachable block behind the break, and the
    // fall-through disappears.
    if (i > 0) builder_.addEdge(caseBlocks[i - 1], caseBlocks[i]);
    if (node.cases[i] && !node.cases[i]->test) hasDefault = true;
  }
  builder_.addEdge(caseBlocks.back(), end);
  // With three cases and no default, current leads to all three blocks and to end. The edge to end
  // means that no case matched, so it is dropped when there is a default or the cases cover the
  // whole enumeration.
  if (!hasDefault && !coversEnumeration(node)) builder_.addEdge(current, end);
  builder_.addEdge(end, next);
  const std::uint32_t id = builder_.pushSwitchScope(next);
  // The discriminant and all the case tests are visited in current, ahead of the fork, so their
  // uses are recorded whichever case is taken.
  visitExpression(node.discriminant.get());
  for (auto& switchCase : node.cases) {
    if (switchCase) visitExpression(switchCase->test.get());
  }
  for (std::size_t i = 0; i < node.cases.size(); ++i) {
    builder_.setCurrent(caseBlocks[i]);
    if (node.cases[i]) visitStatements(node.cases[i]->consequent);
  }
  builder_.setCurrent(end);
  builder_.popScope(id);
  builder_.setCurrent(next);
}

bool CfgGraphFromAstGen::catchesEverything(parser::TryStatement& node) {
  // A handler without a parameter is enough by itself. Otherwise it takes both an external handler
  // and one for the exact exception type, which may be two different clauses in either order. With
  // no handlers the result is false, so a plain try-finally gets the exceptional copy.
  bool external = false;
  bool exception = false;
  for (auto& handler : node.handlers) {
    if (!handler) continue;
    if (!handler->param) return true;
    const parser::Node* parameter = stripParameterModifiers(handler->param.get());
    const auto* formal = parser::nodeAs<parser::FormalParameter>(parameter);
    if (!formal || !formal->type) continue;
    if (formal->isExternal()) external = true;
    if (flow::isExactExceptionType(stdlib_, *formal->type)) exception = true;
  }
  return external && exception;
}

// An exception that no handler catches runs the finally block and propagates: that copy of
// the finally block has no successor. The normal copy continues after the try.
void CfgGraphFromAstGen::visit(parser::TryStatement& node) {
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t tryBlock = builder_.newBlock();
  std::vector<std::uint64_t> handlerBlocks;
  for (std::size_t i = 0; i < node.handlers.size(); ++i) handlerBlocks.push_back(builder_.newBlock());
  // Without a finalizer this stays next, so the try block and the handlers lead directly to the
  // code after the statement.
  std::uint64_t normalFinally = next;
  std::uint64_t exceptionalFinally = CfgGraph::kUnknownTarget;
  if (node.finalizer) {
    normalFinally = builder_.newBlock();
    builder_.addEdge(normalFinally, next);
    if (!catchesEverything(node)) {
      exceptionalFinally = builder_.newBlock();
      builder_.addEdge(current, exceptionalFinally);
    }
  }
  builder_.addEdge(current, tryBlock);
  builder_.addEdge(tryBlock, normalFinally);
  // An exception can leave the try block at many points, and two edges stand for the extremes. The
  // one from current enters the handler with nothing of the try block done. The one from tryBlock
  // moves along as the block is split, so it enters with the work up to the end of the block done.
  for (std::uint64_t handler : handlerBlocks) {
    builder_.addEdge(tryBlock, handler);
    builder_.addEdge(current, handler);
    builder_.addEdge(handler, normalFinally);
  }
  builder_.setCurrent(tryBlock);
  if (node.block) visitBlock(*node.block);
  for (std::size_t i = 0; i < node.handlers.size(); ++i) {
    builder_.setCurrent(handlerBlocks[i]);
    if (node.handlers[i] && node.handlers[i]->body) visitBlock(*node.handlers[i]->body);
  }
  if (node.finalizer) {
    builder_.setCurrent(normalFinally);
    visitBlock(*node.finalizer);
    // The same finalizer nodes are visited a second time, so the chooser is told of each recorded
    // use in them twice.
    if (exceptionalFinally != CfgGraph::kUnknownTarget) {
      builder_.setCurrent(exceptionalFinally);
      visitBlock(*node.finalizer);
    }
  }
  builder_.setCurrent(next);
}

void CfgGraphFromAstGen::visit(parser::FunctionDeclaration& node) {
  addFunctionBody(node.body.get(), node.symbol.get());
}

void CfgGraphFromAstGen::visit(parser::ConstructorDeclaration& node) {
  addFunctionBody(node.body.get(), node.symbol.get());
}

// Field initializers belong to no body; the function expressions in them do.
void CfgGraphFromAstGen::visit(parser::ClassDeclaration& node) {
  auto collector = createFunctionExpressionsCollector();
  for (auto& member : node.body) {
    // Modifiers wrap the declaration, so they are taken off before the kind is compared; otherwise
    // a modified method would be passed over.
    parser::Node* declaration = stripStatementModifiers(member.get());
    if (!declaration) continue;
    if (declaration->kind == NodeKind::FunctionDeclaration || declaration->kind == NodeKind::ConstructorDeclaration) {
      declaration->accept(*this);
    } else if (auto* statement = parser::nodeAs<parser::VariableStatement>(declaration)) {
      if (!statement->declaration) continue;
      for (auto& declarator : statement->declaration->declarations) {
        if (!declarator) continue;
        // Bodies are added directly instead of visiting the initializer, so the reads around a
        // function expression leave no use in the code that surrounds the class.
        for (parser::FunctionExpression* function : collector->collect(declarator->init.get())) {
          addFunctionBody(function->body.get(), function->symbol.get());
        }
      }
    }
  }
}

// Members go through the ordinary visitors; a method without a body adds nothing, because
// addFunctionBody returns at once for a null body.
void CfgGraphFromAstGen::visit(parser::InterfaceDeclaration& node) { visitStatements(node.body); }

void CfgGraphFromAstGen::visit(parser::EnumDeclaration& node) {
  for (auto& enumerator : node.members) {
    if (enumerator) visit(*enumerator);
  }
}

// An enumerator's initializer is visited in whatever block is current at the declaration, and
// names in it count as uses there.
void CfgGraphFromAstGen::visit(parser::Enumerator& node) { visitExpression(node.init.get()); }

}  // namespace kelv::frontend
