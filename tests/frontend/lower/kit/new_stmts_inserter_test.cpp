/*
 * Runs a small test pass over programs that went through the real front end and compares the
 * printed tree with the expected text. `insert` loads a source, lets `QueueingPass` walk it, and
 * returns the run together with the statements the pass was shown and the program's last
 * statement. The pass queues calls through a `StatementSink` either from `onStatement` or from its
 * visit of a call expression, and the base visitor decides where they land. The tests pin that
 * placement for blocks, lone branches and loop or branch conditions, and check that parent links
 * follow the moved nodes.
 */
#include "frontend/lower/kit/new_stmts_inserter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/lower/kit/typed_node_creator.h"
#include "tests/frontend/lower/steps/preprocess/lowering_support.h"

namespace kelv::frontend::testing {
namespace {

using parser::NodeKind;

// Shows each statement to the test and queues calls around it:
// - a statement S(); gets b1(); b2(); before and a1(); after;
// - a statement skip(); gets k(); before and is not visited;
// - every call q() met while visiting queues t(); before its statement;
// - every call r() met while visiting queues u(); after its statement.
class QueueingPass : public NewStmtsInserterVisitor {
 public:
  explicit QueueingPass(TransformationHelper& helper) : NewStmtsInserterVisitor(helper) {}

  // Returning 1 lets the walk go into the statement, and returning 0 keeps it out. The text is
  // recorded before anything is queued, so `shown` holds the statement as the pass received it.
  // The comparisons include the semicolon because the whole statement is printed, not just the
  // call.
  int onStatement(std::unique_ptr<parser::Statement>& slot, StatementSink& sink) override {
    shown.push_back(text(slot.get()));
    if (shown.back() == "S();") {
      sink.insertBefore(call("b1", *slot));
      sink.insertBefore(call("b2", *slot));
      sink.insertAfter(call("a1", *slot));
    }
    if (shown.back() == "skip();") {
      sink.insertBefore(call("k", *slot));
      return 0;
    }
    return 1;
  }

  using NewStmtsInserterVisitor::visit;
  // Arguments are visited first, so an inner call queues its statement before the outer one does.
  // For `q(r())`, `r` queues u() after the statement and then `q` queues t() before it. The callee
  // is compared without parentheses or semicolon, unlike the statement texts in `onStatement`.
  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    if (text(node.callee.get()) == "q") {
      StatementSink statements = sink();
      statements.insertBefore(call("t", node));
    }
    if (text(node.callee.get()) == "r") {
      StatementSink statements = sink();
      statements.insertAfter(call("u", node));
    }
  }

  // Texts in the order of the walk; the tests use it to check both what was visited and how often.
  std::vector<std::string> shown;

 private:
  // Names such as b1 or t are declared nowhere in the test programs. Giving both the callee and
  // the result the external type lets the call be built without a symbol. `near` lends just its
  // scope to the new node.
  std::unique_ptr<parser::Statement> call(const std::string& name, parser::Node& near) {
    TypedNodeCreator& nodes = *nodeCreator;
    return nodes.createExpressionStatement(nodes.createCallExpression(
        nodes.createIdentifier(name, true, near.scope, KelvType::externalType()), {}, KelvType::externalType()));
  }
};

// Keeps the run alive next to the results, because the tests go on to inspect nodes that belong to
// its program. A null `run` means that there is no tree to look at, so tests assert on it first.
struct Inserted {
  std::unique_ptr<LoweringRun> run;
  std::vector<std::string> shown;
  std::string last;  // the text of the program's last statement
};

// The external declaration goes in front of the tested source so that its names resolve. Because
// of that extra line, tests count statements and shown texts from the end rather than from the
// start.
Inserted insert(const std::string& statements) {
  Inserted result;
  result.run = typedRun("external q, r, c, y, S, S1, S2, skip;\n" + statements);
  if (!result.run) return result;
  QueueingPass pass(*result.run->helper);
  result.run->main().accept(pass);
  result.shown = pass.shown;
  result.last = text(result.run->main().body.back().get());
  return result;
}

TEST(NewStmtsInserter, QueuedStatementsGoAroundTheStatementAndAreNotShown) {
  Inserted result = insert("{ S1(); S(); S2(); }\n");
  ASSERT_TRUE(result.run);
  EXPECT_EQ(result.last, "{ S1(); b1(); b2(); S(); a1(); S2(); }");
  // The last three entries are enough to expose an inserted call that was shown: had a1() been
  // shown, for instance, they would read S();, a1();, S2();.
  const std::vector<std::string> inner(result.shown.end() - 3, result.shown.end());
  EXPECT_EQ(inner, (std::vector<std::string>{"S1();", "S();", "S2();"}));
  auto& block = static_cast<parser::BlockStatement&>(*result.run->main().body.back());
  for (auto& statement : block.body) EXPECT_EQ(statement->parent, &block);
}

// A branch slot holds a single statement, so t() and q() can share it only inside a block. Two
// links have to be right afterwards: the block's parent is the if, and the parent of the moved
// statements is the block. The else branch, which queued nothing, stays without braces.
TEST(NewStmtsInserter, ALoneBranchBecomesABlockWhenStatementsGoBeforeIt) {
  Inserted result = insert("if (c) q(); else y();\n");
  ASSERT_TRUE(result.run);
  EXPECT_EQ(result.last, "if (c) { t(); q(); } else y();");
  auto& branch = static_cast<parser::IfStatement&>(*result.run->main().body.back());
  EXPECT_EQ(branch.consequent->parent, &branch);
  EXPECT_EQ(static_cast<parser::BlockStatement&>(*branch.consequent).body.front()->parent, branch.consequent.get());
}

// Without the new block, u() would fall outside the branch or loop and run regardless of the
// condition. The last case queues on both sides of one statement, and a single block takes t(),
// the call and u().
TEST(NewStmtsInserter, WhatALoneStatementNeedsAfterItStaysInItsSlot) {
  const struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"if (c) r(); else y();\n", "if (c) { r(); u(); } else y();"},
      {"if (c) y(); else r();\n", "if (c) y(); else { r(); u(); }"},
      {"while (c) r();\n", "while (c) { r(); u(); }"},
      {"for (;;) r();\n", "for (; ; ) { r(); u(); }"},
      {"if (c) q(r());\n", "if (c) { t(); q(r()); u(); }"},
  };
  for (const auto& each : cases) {
    Inserted result = insert(each.source);
    ASSERT_TRUE(result.run) << each.source;
    EXPECT_EQ(result.last, each.expected) << each.source;
  }
}

// The condition of an if is evaluated once, so what it needs can stand right before the whole
// statement. The do loop at the end checks that t() likewise lands as the statement just before
// the loop.
TEST(NewStmtsInserter, WhatATestNeedsGoesBeforeTheStatementHoldingIt) {
  Inserted result = insert("if (q()) y();\ny();\n");
  ASSERT_TRUE(result.run);
  auto& body = result.run->main().body;
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(text(body[body.size() - 3].get()), "t();");
  EXPECT_EQ(text(body[body.size() - 2].get()), "if (q()) y();");
  // The walk went on with the statement after the if, once.
  EXPECT_EQ(std::count(result.shown.begin(), result.shown.end(), "y();"), 1);
  // Two statements print as y();, the branch of the if and the one after it, yet the pass receives
  // that text once. This line adds that the single entry is also the last one shown.
  EXPECT_EQ(result.shown.back(), "y();");

  Inserted loop = insert("do { y(); } while (q());\n");
  ASSERT_TRUE(loop.run);
  auto& loopBody = loop.run->main().body;
  EXPECT_EQ(text(loopBody[loopBody.size() - 2].get()), "t();");
}

// Placing t() before the outer if would run it even when `c` holds and `q()` is not evaluated. The
// else slot therefore becomes a block with t() in front of the inner if.
TEST(NewStmtsInserter, AnElseIfTestGetsItsStatementsOnlyWhenItIsReached) {
  Inserted result = insert("if (c) y(); else if (q()) y();\n");
  ASSERT_TRUE(result.run);
  EXPECT_EQ(result.last, "if (c) y(); else { t(); if (q()) y(); }");
  auto& outer = static_cast<parser::IfStatement&>(*result.run->main().body.back());
  auto& block = static_cast<parser::BlockStatement&>(*outer.alternate);
  EXPECT_EQ(block.parent, &outer);
  for (auto& statement : block.body) EXPECT_EQ(statement->parent, &block);
}

// The statement queued for the condition becomes the first one of the body, ahead of y(). With an
// empty body it becomes the only one, so the placement must not depend on an existing first
// statement.
TEST(NewStmtsInserter, AWhileTestGetsItsStatementsAtTheStartOfTheBody) {
  Inserted result = insert("while (q()) { y(); }\n");
  ASSERT_TRUE(result.run);
  EXPECT_EQ(result.last, "while (q()) { t(); y(); }");
  Inserted empty = insert("while (q()) { }\n");
  ASSERT_TRUE(empty.run);
  EXPECT_EQ(empty.last, "while (q()) { t(); }");
}

// Returning 0 from `onStatement` skips the visit of skip(), but not the placing of what was queued
// for it: k() still appears, and the walk continues with y().
TEST(NewStmtsInserter, AStatementThePassHandledStillGetsItsQueuedStatements) {
  Inserted result = insert("{ skip(); y(); }\n");
  ASSERT_TRUE(result.run);
  EXPECT_EQ(result.last, "{ k(); skip(); y(); }");
}

}  // namespace
}  // namespace kelv::frontend::testing
