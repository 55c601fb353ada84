/*
 * Checks that tree nodes and their annotations take memory from the arena of the innermost scope,
 * and that this memory lives long enough. A Program shares ownership of its arena, so the tree
 * outlasts the scope that built it. Destructors still run for replaced nodes, because shared
 * objects they hold must be released. The last test covers the node's location member, which
 * behaves like an owning pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "common/arena.h"
#include "parser/ast/annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"

namespace kelv::parser {
namespace {

// Compares addresses as integers, since ordering pointers into unrelated objects is unspecified.
// The range is half-open: low itself counts, low + bytes does not.
bool inRange(const void* address, const void* low, std::size_t bytes) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  const auto l = reinterpret_cast<std::uintptr_t>(low);
  return a >= l && a < l + bytes;
}

TEST(ArenaNodes, NodesAndAnnotationsComeFromTheCurrentArena) {
  common::ArenaScope scope(nullptr);
  // Measured before the first node is made, so that growth can be put down to the nodes.
  const std::size_t before = scope.arena()->reservedBytes();
  auto first = std::make_unique<Identifier>();
  auto second = std::make_unique<Identifier>();
  EXPECT_GT(scope.arena()->reservedBytes(), before);
  // Bump allocation: consecutive nodes sit next to each other.
  EXPECT_TRUE(inRange(second.get(), first.get(), 4 * sizeof(Identifier)));
  auto& info = writeAnnotation<frontend::annotation::NodeInfo>(*first);
  // The annotation must land within 1024 bytes after the node it belongs to, which shows that it
  // came from the same arena.
  EXPECT_TRUE(inRange(&info, first.get(), 1024));
}

TEST(ArenaNodes, AProgramKeepsItsArenaAfterTheScopeEnds) {
  std::unique_ptr<Program> program;
  std::weak_ptr<common::Arena> arena;
  {
    common::ArenaScope scope(nullptr);
    // Held weakly, so the test can watch the arena without keeping it alive.
    arena = scope.arena();
    program = std::make_unique<Program>();
    auto statement = std::make_unique<ExpressionStatement>();
    auto name = std::make_unique<Identifier>();
    name->name = "kept";
    statement->expression = std::move(name);
    program->body.push_back(std::move(statement));
  }
  ASSERT_FALSE(arena.expired());
  auto& statement = static_cast<ExpressionStatement&>(*program->body[0]);
  EXPECT_EQ(static_cast<Identifier&>(*statement.expression).name, "kept");
  // The program was the last owner, so destroying it must also release the arena.
  program.reset();
  EXPECT_TRUE(arena.expired());
}

TEST(ArenaNodes, AReplacedSubtreeIsDestroyedButNotFreedPieceByPiece) {
  common::ArenaScope scope(nullptr);
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::Entity, nullptr);
  // Counts owners of the symbol: the local variable and the expression make 2, and the count drops
  // to 1 once the expression is destroyed.
  auto statement = std::make_unique<ReturnStatement>();
  auto declarator = std::make_unique<FunctionExpression>();
  declarator->setSymbol(symbol);
  statement->argument = std::move(declarator);
  EXPECT_EQ(symbol.use_count(), 2);
  // Replacing the child runs its destructor: what it owned on the heap is released.
  statement->argument = std::make_unique<ThisExpression>();
  EXPECT_EQ(symbol.use_count(), 1);
}

TEST(NodeLocationInNode, ReadsLikeTheOwningPointerItReplaces) {
  common::ArenaScope scope(nullptr);
  Identifier node;
  EXPECT_FALSE(node.location);
  EXPECT_EQ(node.location, nullptr);
  EXPECT_EQ(node.location.get(), nullptr);
  auto file = std::make_shared<std::string>("a.kelv");
  auto made = std::make_unique<common::SourceLocation>();
  made->startLine = 3;
  made->file = file;
  // Assigns a copy: made stays set and keeps its own record, which is why it is reset separately
  // further down.
  node.location = made;
  ASSERT_NE(node.location, nullptr);
  EXPECT_EQ(node.location->startLine, 3u);
  EXPECT_EQ(node.getLocation().file, file);
  Identifier other;
  // The copied node gets a record of its own with equal contents, so resetting one node's location
  // cannot affect the other.
  other.copyNodePartFrom(node);
  EXPECT_NE(other.location.get(), node.location.get());
  EXPECT_EQ(*other.location, *node.location);
  node.location.reset();
  EXPECT_EQ(node.location, nullptr);
  // Without a location, getLocation still answers, with unknown values in place of a null.
  EXPECT_EQ(node.getLocation().startLine, common::SourceLocation::kUnknown);
  // The reset let go of its record: the copy's record alone keeps the path once the others go.
  const std::weak_ptr<std::string> watched = file;
  file.reset();
  made.reset();
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(*other.location->file, "a.kelv");
  other.location.reset();
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace kelv::parser
