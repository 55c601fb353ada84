/*
 * Checks what the node classes have in common: kind numbers and names, casts by kind, locations,
 * addresses and the packing of flags. Two macros expand over the full list of node kinds, so a
 * class added to that list is tested without further work here. The location tests follow one
 * record as it is copied, released, set and overwritten, and use the reference count of the file
 * path to see who still holds it. Other tests pin down properties that code elsewhere may rely on,
 * such as addresses that are not reused and upper bounds on node sizes.
 */
#include "parser/ast/node.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <type_traits>

#include "common/arena.h"
#include "parser/ast/clone.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "tests/parser/ast/tree_builders.h"

namespace kelv::parser {
namespace {

using namespace testing;

// The node as its mixin part finds it (the node itself for a class without one).
template <typename T>
const Node* nodeOfPart(T& node) {
  // Decided at compile time because the static_cast to NodePart would not compile for a class that
  // lacks that base.
  if constexpr (std::is_base_of_v<NodePart, T>) {
    return &static_cast<NodePart&>(node).node();
  } else {
    return &node;
  }
}

// Instantiates every concrete class without the factories, as the library loader does.
TEST(NodeTest, EveryClassAnswersItsKindAndName) {
  // Collects each number once, so two classes sharing a kind number would leave the set smaller
  // than expected.
  std::set<std::uint64_t> kinds;
// The block gives each expansion its own scope, so the name node can be reused. Comparing
// addresses in the two node() checks shows that the way from a base part back to the node lands on
// the same object.
#define KELV_CHECK_CLASS(Name, number, Category)                                   \
  {                                                                                \
    Name node;                                                                     \
    EXPECT_EQ(static_cast<std::uint64_t>(node.nodeKind()), std::uint64_t{number}); \
    EXPECT_EQ(node.typeName(), #Name);                                             \
    EXPECT_EQ(node.clone()->typeName(), #Name);                                    \
    EXPECT_EQ(&static_cast<INode&>(node).node(), &node);                           \
    EXPECT_EQ(nodeOfPart(node), &node) << #Name;                                   \
    EXPECT_EQ(node.startIndex, -1);                                                \
    kinds.insert(static_cast<std::uint64_t>(node.nodeKind()));                     \
  }
  KELV_NODE_KINDS(KELV_CHECK_CLASS)
#undef KELV_CHECK_CLASS
  EXPECT_EQ(kinds.size(), 82u);
  // With 82 distinct numbers, none above 82 and 51 missing, the kinds must be exactly 0 to 82
  // without 51.
  EXPECT_EQ(kinds.count(51), 0u);
  EXPECT_EQ(*kinds.rbegin(), 82u);
}

// The typed casts answer from the kind alone: a class passes for itself and for no other.
TEST(NodeTest, TypedCastsAnswerByKind) {
// Every class is also asked whether it is an Identifier, which must hold for Identifier alone.
// Null goes through both casts and has to come back as null, so callers may cast a child that is
// absent.
#define KELV_CHECK_CAST(Name, number, Category)                                                      \
  {                                                                                                  \
    Name node;                                                                                       \
    Node* base = &node;                                                                              \
    EXPECT_EQ(nodeAs<Name>(base), &node) << #Name;                                                   \
    EXPECT_EQ(nodeAs<Name>(static_cast<const Node*>(base)), &node) << #Name;                         \
    EXPECT_EQ(nodeCast<Name>(base), &node) << #Name;                                                 \
    EXPECT_EQ(&nodeCast<Name>(*base), &node) << #Name;                                               \
    EXPECT_EQ(nodeAs<Identifier>(base) != nullptr, NodeKind::Name == NodeKind::Identifier) << #Name; \
    EXPECT_EQ(nodeAs<Name>(static_cast<Node*>(nullptr)), nullptr);                                   \
    EXPECT_EQ(nodeCast<Name>(static_cast<Node*>(nullptr)), nullptr);                                 \
  }
  KELV_NODE_KINDS(KELV_CHECK_CAST)
#undef KELV_CHECK_CAST
  // An owning pointer is read as the node it holds.
  std::unique_ptr<Expression> held = id("x", false);
  // The cast only looks at the pointer: held still owns the node afterwards, as the next line
  // depends on.
  EXPECT_EQ(nodeAs<Identifier>(held), held.get());
  EXPECT_EQ(nodeAs<MemberExpression>(held), nullptr);
  // An emptied owner behaves like a null node.
  held.reset();
  EXPECT_EQ(nodeAs<Identifier>(held), nullptr);
}

TEST(NodeTest, SymbolNodeIsTheDeclaringNodeOrNull) {
  ClassDeclaration declaration;
  auto symbol = std::make_shared<symbol_table::Symbol>(symbol_table::ClassKind, &declaration);
  // The lookup takes a symbol by reference, by raw pointer or by shared pointer, and the requested
  // type may be the node's class or a base such as Declaration.
  EXPECT_EQ(symbolNode(*symbol), &declaration);
  EXPECT_EQ(symbolNode<ClassDeclaration>(symbol), &declaration);
  EXPECT_EQ(symbolNode<Declaration>(symbol.get()), &declaration);
  const symbol_table::Symbol unbound(symbol_table::Entity, nullptr);
  EXPECT_EQ(symbolNode(unbound), nullptr);
  // A symbol without a node gives null for any requested type; there is nothing to cast.
  EXPECT_EQ(symbolNode<FunctionDeclaration>(unbound), nullptr);
  EXPECT_EQ(symbolNode(static_cast<const symbol_table::Symbol*>(nullptr)), nullptr);
  EXPECT_EQ(symbolNode(std::shared_ptr<symbol_table::Symbol>()), nullptr);
}

TEST(NodeTest, NodeWithoutLocationAnswersTheEmptyLocation) {
  auto a = id("a");
  auto b = id("b");
  // Although location is null here, getLocation still returns a reference, to a record with an
  // unknown line, no file and library set to true.
  const common::SourceLocation& location = a->getLocation();
  EXPECT_EQ(location.startLine, common::SourceLocation::kUnknown);
  EXPECT_EQ(location.file, nullptr);
  EXPECT_TRUE(location.library);
  // Neither node comes before the other, so two unplaced nodes have no order between them.
  EXPECT_FALSE(isBefore(*a, *b));
  EXPECT_FALSE(isBefore(*b, *a));
}

TEST(NodeTest, IsBeforeComparesStartsOfDistinctRecords) {
  auto file = std::make_shared<std::string>("f.kelv");
  auto a = id("a");
  auto b = id("b");
  // The later line has the smaller column, so this fails if columns are compared before lines: (1,
  // 40) comes before (2, 0).
  a->location = at(1, 40, file);
  b->location = at(2, 0, file);
  EXPECT_TRUE(isBefore(*a, *b));
  EXPECT_FALSE(isBefore(*b, *a));
  // The order is strict: a node does not come before itself.
  EXPECT_FALSE(isBefore(*a, *a));
}

TEST(NodeTest, LocationMovesWithItsIndexes) {
  auto file = std::make_shared<std::string>("f.kelv");
  auto from = id("a");
  from->location = at(3, 4, file);
  from->startIndex = 10;
  from->endIndex = 12;

  // Copying makes a second record with equal content and leaves the source as it was; releasing,
  // below, empties the source.
  LocationInfo copied = Node::copyLocation(*from);
  ASSERT_NE(copied.location, nullptr);
  EXPECT_NE(copied.location.get(), from->location.get());
  EXPECT_EQ(*copied.location, *from->location);

  // The record and both indexes leave together, and the indexes fall back to -1, the value of a
  // node that was never placed.
  LocationInfo released = Node::releaseLocation(*from);
  EXPECT_EQ(from->location, nullptr);
  EXPECT_EQ(from->startIndex, -1);
  EXPECT_EQ(from->endIndex, -1);

  auto to = id("b");
  // The target gets a location of its own first, to show that setLocation replaces it instead of
  // keeping the old one.
  to->location = at(9, 9, file);
  Node::setLocation(released, *to);
  EXPECT_EQ(to->location->startLine, 3u);
  EXPECT_EQ(to->location->file, file);
  EXPECT_EQ(to->startIndex, 10);
  EXPECT_EQ(to->endIndex, 12);
  // Setting consumes the info: its start index is back to -1, so the same info cannot place a
  // second node.
  EXPECT_EQ(released.startIndex, -1);
}

// A location record lives in the arena: what it holds must still be released by whoever
// holds the record last, through moves, copies, overwrites and the node's destruction.
TEST(NodeTest, LocationRecordsReleaseTheirFile) {
  // The counts below start at 1 for each of these two variables; a count of 2 means that one
  // holder exists besides the variable.
  auto file = std::make_shared<std::string>("f.kelv");
  auto other = std::make_shared<std::string>("g.kelv");
  {
    auto a = id("a");
    auto b = id("b");
    a->location = at(1, 2, file);
    // The record goes from a to the info and on to b, and the path is held once throughout, hence
    // the 2 that follows.
    LocationInfo moved = Node::releaseLocation(*a);
    Node::setLocation(moved, *b);
    EXPECT_EQ(file.use_count(), 2) << "a move makes no second record";
    b->location = at(5, 6, other);
    EXPECT_EQ(file.use_count(), 1) << "an overwritten record lets go of its file";
    EXPECT_EQ(b->location->startLine, 5u);
    auto c = id("c");
    c->copyNodePartFrom(*b);
    // A node copied onto itself must keep its record. Dropping the target's old record before
    // reading the source would lose it here.
    c->copyNodePartFrom(*c);
    // Copies are records of their own that share the path's one holder.
    EXPECT_NE(c->location.get(), b->location.get());
    EXPECT_EQ(c->location->file.get(), other.get());
    // Both b and c have records that name this file, yet the count is 2: one for the variable and
    // one for the holder they share.
    EXPECT_EQ(other.use_count(), 2);
    LocationInfo copied = Node::copyLocation(*c);
    // Assigning a location copies the record behind it, so the two pointers differ afterwards,
    // while the path gains no further holder.
    b->location = copied.location;
    EXPECT_NE(b->location.get(), copied.location.get());
    EXPECT_EQ(b->location->file.get(), other.get());
    EXPECT_EQ(other.use_count(), 2);
  }
  // All nodes and infos died with the block, so only the test's own variables still hold the
  // strings.
  EXPECT_EQ(file.use_count(), 1);
  EXPECT_EQ(other.use_count(), 1) << "destroyed nodes and infos release their records";
}

// Passes keep maps by node address that never forget a deleted node: a new node must not
// take a deleted one's address, though the deleted node's room may hold annotations.
TEST(NodeTest, NoNewNodeTakesTheAddressOfADeletedOne) {
  common::ArenaScope scope(nullptr);
  std::set<const Node*> deleted;
  for (int i = 0; i < 32; ++i) {
    auto node = id("gone");
    // Each node is destroyed at the end of its turn. The set keeps the bare address, which is
    // compared but never dereferenced.
    deleted.insert(node.get());
  }
  for (int i = 0; i < 256; ++i) {
    auto node = id("new");
    EXPECT_EQ(deleted.count(node.get()), 0u) << i;
    // New nodes join the set as well, so each must differ from every earlier one: 32 + 256 gives
    // 288 distinct addresses.
    deleted.insert(node.get());
  }
}

// The flags of the most numerous kinds share the head's spare bytes: each pair must stay two
// flags (every combination read back as made, by the clone and by copyNodePartFrom onto a node
// of the same kind), and the nodes keep the sizes those bytes buy them.
TEST(NodeTest, HeadFlagsAreEachKindsOwn) {
  struct Case {
    bool first;
    bool second;
  };
  // Flags that shared one bit would survive the equal pairs, so the mixed pairs are the ones that
  // tell them apart.
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.first) + std::to_string(c.second));
    auto type = creator().createIdentifierType("t", c.first, c.second);
    EXPECT_EQ(type->keyword, c.first);
    EXPECT_EQ(type->member, c.second);
    auto typeCopy = type->clone();
    EXPECT_EQ(nodeCast<IdentifierType>(typeCopy.get())->keyword, c.first);
    EXPECT_EQ(nodeCast<IdentifierType>(typeCopy.get())->member, c.second);

    // Computed and optional both set is no access the parser writes, but the bits are apart.
    auto member = creator().createMemberExpression(MemberExpression::Dot, id("o"), id("p", false));
    // Set by hand, because no single access kind produces both flags.
    member->computed = c.first;
    member->optional = c.second;
    auto memberCopy = member->clone();
    EXPECT_EQ(nodeCast<MemberExpression>(memberCopy.get())->computed, c.first);
    EXPECT_EQ(nodeCast<MemberExpression>(memberCopy.get())->optional, c.second);

    // Starts with both flags set. When member has them cleared, a copy that took over the whole
    // head would clear them here too.
    auto target = creator().createMemberExpression(MemberExpression::Computed, id("o"), id("p", false));
    target->optional = true;
    target->copyNodePartFrom(*member);
    EXPECT_TRUE(target->computed) << "the head's copy leaves the flags as they are";
    EXPECT_TRUE(target->optional);
  }
  const auto dot = creator().createMemberExpression(MemberExpression::Dot, id("o"), id("p", false));
  const auto optional = creator().createMemberExpression(MemberExpression::OptionalDot, id("o"), id("p", false));
  const auto computed = creator().createMemberExpression(MemberExpression::Computed, id("o"), id("p"));
  EXPECT_FALSE(dot->computed || dot->optional);
  EXPECT_TRUE(optional->optional && !optional->computed);
  EXPECT_TRUE(computed->computed && !computed->optional);

  // The bounds leave 8 bytes beyond the head for the two name nodes and 16 for the member access.
  // A flag moved out of the head would have to fit in that room, together with the fields already
  // there.
  EXPECT_LE(sizeof(Identifier), sizeof(Node) + 8);
  EXPECT_LE(sizeof(IdentifierType), sizeof(Node) + 8);
  EXPECT_LE(sizeof(MemberExpression), sizeof(Node) + 16);
}

TEST(NodeTest, ExternalDeclarationsFollowTheirTypes) {
  auto external = variable("x", typeNamed("external", true));
  // The answer comes from the declared type and reaches the declaration and its declarators, but
  // not the statement around them.
  EXPECT_TRUE(external->declaration->isExternal());
  EXPECT_TRUE(external->declaration->declarations[0]->isExternal());
  EXPECT_FALSE(external->isExternal());

  auto userType = variable("y", typeNamed("external", false));
  EXPECT_FALSE(userType->declaration->isExternal()) << "only the keyword spells the external type";
  EXPECT_FALSE(userType->declaration->declarations[0]->isExternal());

  // A declarator has no type of its own; without a parent declaration to ask, it answers false.
  auto unlinked = creator().createVariableDeclarator(id("z", false), nullptr);
  EXPECT_FALSE(unlinked->isExternal());

  EXPECT_TRUE(param(typeNamed("external", true), "p")->isExternal());
  EXPECT_FALSE(param(typeNamed("int", true), "p")->isExternal());
  // For a function the return type decides, while the external statement and declarator below are
  // external by their kind.
  auto function = creator().createFunctionExpression(typeNamed("external", true), nullptr, {}, nullptr);
  EXPECT_TRUE(function->isExternal());
  EXPECT_TRUE(creator().createExternalStatement({})->isExternal());
  EXPECT_TRUE(creator().createExternalDeclarator(id("e", false), nullptr)->isExternal());
  // The last part is spelled external, but a member type a.external names something inside a and
  // is not the keyword.
  EXPECT_FALSE(creator()
                   .createMemberedType(typeNamed("a"), creator().createIdentifierType("external", false, true))
                   ->isExternalType());
}

}  // namespace
}  // namespace kelv::parser
