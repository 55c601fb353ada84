#pragma once
#include <cassert>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/arena.h"
#include "common/atom.h"
#include "common/source_location.h"
#include "parser/ast/annotations_holder.h"
#include "parser/ast/node_location.h"
#include "parser/ast/operators.h"
#include "symbol_table/node_base.h"
#include "symbol_table/scope_handle.h"

namespace kelv::symbol_table {
class Symbol;
class Scope;
class SymbolTable;
}  // namespace kelv::symbol_table

namespace kelv::parser {

// Every concrete node class with its kind number. Kind numbers are stored in the
// serialized standard library: never renumber. 51 belongs to no class.
#define KELV_NODE_KINDS(X)                    \
  X(Program, 0, Node)                         \
  X(Identifier, 1, Expression)                \
  X(IdentifierType, 2, Type)                  \
  X(MemberedType, 3, Type)                    \
  X(ArrayType, 4, Type)                       \
  X(CallbackType, 5, Type)                    \
  X(GenericInstantiationType, 6, Type)        \
  X(BlockStatement, 7, Statement)             \
  X(FormalParameter, 8, Parameter)            \
  X(GenericParameter, 9, Node)                \
  X(DocComment, 10, Statement)                \
  X(EmptyStatement, 11, Statement)            \
  X(WrongStatement, 12, Statement)            \
  X(ExpressionStatement, 13, Statement)       \
  X(ForHeaderStatement, 14, Statement)        \
  X(IfStatement, 15, Statement)               \
  X(LabeledStatement, 16, Statement)          \
  X(BreakStatement, 17, Statement)            \
  X(ContinueStatement, 18, Statement)         \
  X(WithStatement, 19, Statement)             \
  X(SwitchCase, 20, Node)                     \
  X(SwitchStatement, 21, Statement)           \
  X(ReturnStatement, 22, Statement)           \
  X(ThrowStatement, 23, Statement)            \
  X(CatchClause, 24, Node)                    \
  X(TryStatement, 25, Statement)              \
  X(WhileStatement, 26, Statement)            \
  X(DoWhileStatement, 27, Statement)          \
  X(ForStatement, 28, Statement)              \
  X(ForInStatement, 29, Statement)            \
  X(ForEachStatement, 30, Statement)          \
  X(DebuggerStatement, 31, Statement)         \
  X(GlrForkStatement, 32, Statement)          \
  X(EnumDeclaration, 33, Declaration)         \
  X(Enumerator, 34, Statement)                \
  X(InterfaceDeclaration, 35, Declaration)    \
  X(ClassDeclaration, 36, Declaration)        \
  X(ConstructorDeclaration, 37, Declaration)  \
  X(StatementModifier, 38, Statement)         \
  X(ExpressionModifier, 39, Expression)       \
  X(ParameterModifier, 40, Parameter)         \
  X(ModuleDeclaration, 41, Declaration)       \
  X(FunctionDeclaration, 42, Declaration)     \
  X(FunctionDeclarationLink, 43, Declaration) \
  X(VariableDeclarator, 44, Node)             \
  X(VariableDeclaration, 45, Declaration)     \
  X(VariableStatement, 46, Statement)         \
  X(ExternalDeclarator, 47, Node)             \
  X(ExternalStatement, 48, Statement)         \
  X(ImportStatement, 49, Statement)           \
  X(ExportStatement, 50, Statement)           \
  X(GenericInstantiation, 52, Expression)     \
  X(CastExpression, 53, Expression)           \
  X(ThisExpression, 54, Expression)           \
  X(SuperExpression, 55, Expression)          \
  X(ArrayExpression, 56, Expression)          \
  X(Property, 57, Node)                       \
  X(ObjectExpression, 58, Expression)         \
  X(FunctionExpression, 59, Expression)       \
  X(GroupExpression, 60, Expression)          \
  X(SequenceExpression, 61, Expression)       \
  X(UnaryExpression, 62, Expression)          \
  X(BinaryExpression, 63, Expression)         \
  X(AssignmentExpression, 64, Expression)     \
  X(UpdateExpression, 65, Expression)         \
  X(LogicalExpression, 66, Expression)        \
  X(ConditionalExpression, 67, Expression)    \
  X(NewExpression, 68, Expression)            \
  X(CallExpression, 69, Expression)           \
  X(MemberExpression, 70, Expression)         \
  X(NullLiteral, 71, Literal)                 \
  X(UndefinedLiteral, 72, Literal)            \
  X(RegExpLiteral, 73, Literal)               \
  X(StringLiteral, 74, Literal)               \
  X(CharLiteral, 75, Literal)                 \
  X(NumericLiteral, 76, Literal)              \
  X(BooleanLiteral, 77, Literal)              \
  X(RawExpression, 78, Expression)            \
  X(GlrForkExpression, 79, Expression)        \
  X(IllegalExpression, 80, Expression)        \
  X(NullableType, 81, Type)                   \
  X(ExistentType, 82, Type)

enum class NodeKind : std::uint64_t {
#define KELV_NODE_KIND_ENUMERATOR(Name, number, Category) Name = number,
  KELV_NODE_KINDS(KELV_NODE_KIND_ENUMERATOR)
#undef KELV_NODE_KIND_ENUMERATOR
};

// The category column of the kind table by kind number, for the class tests a pass asks at
// every step up a parent chain (a dynamic_cast there walks the type information each time).
enum class NodeCategory : std::uint8_t { None, Node, Expression, Literal, Statement, Declaration, Type, Parameter };
namespace detail {
constexpr std::size_t kNodeKindSlots = 83;
struct NodeCategoryTable {
  NodeCategory byKind[kNodeKindSlots] = {};
  constexpr NodeCategoryTable() {
#define KELV_NODE_KIND_CATEGORY(Name, number, Category) byKind[number] = NodeCategory::Category;
    KELV_NODE_KINDS(KELV_NODE_KIND_CATEGORY)
#undef KELV_NODE_KIND_CATEGORY
  }
};
inline constexpr NodeCategoryTable kNodeCategories{};
}  // namespace detail
constexpr NodeCategory categoryOfKind(std::uint64_t kind) {
  return kind < detail::kNodeKindSlots ? detail::kNodeCategories.byKind[kind] : NodeCategory::None;
}
// Whether a node of the kind is an Expression (literals included), a Statement (declarations
// included) or a Declaration.
constexpr bool isExpressionKind(std::uint64_t kind) {
  const NodeCategory category = categoryOfKind(kind);
  return category == NodeCategory::Expression || category == NodeCategory::Literal;
}
constexpr bool isStatementKind(std::uint64_t kind) {
  const NodeCategory category = categoryOfKind(kind);
  return category == NodeCategory::Statement || category == NodeCategory::Declaration;
}
constexpr bool isDeclarationKind(std::uint64_t kind) { return categoryOfKind(kind) == NodeCategory::Declaration; }

// NodeBase keeps the kind as a plain number; these let it be compared with the enumeration.
constexpr bool operator==(std::uint64_t kind, NodeKind k) { return kind == static_cast<std::uint64_t>(k); }
constexpr bool operator==(NodeKind k, std::uint64_t kind) { return kind == static_cast<std::uint64_t>(k); }
constexpr bool operator!=(std::uint64_t kind, NodeKind k) { return !(kind == k); }
constexpr bool operator!=(NodeKind k, std::uint64_t kind) { return !(kind == k); }

#define KELV_FORWARD_DECLARE_NODE(Name, number, Category) struct Name;
KELV_NODE_KINDS(KELV_FORWARD_DECLARE_NODE)
#undef KELV_FORWARD_DECLARE_NODE

struct Node;
class Visitor;

// The whole node, as a node and each of its mixin parts answer for it. Empty and without
// virtual functions: a node pays no word for it.
class INode {
 public:
  Node& node();
  const Node& node() const;
  // The node's location, or the shared empty location when it has none.
  const common::SourceLocation& getLocation() const;
};

// A node's position, carried over to the node that replaces it (the location first: it
// finds the offsets beside it when made from a line table).
struct LocationInfo {
  NodeLocation location;
  std::int32_t startIndex = -1;
  std::int32_t endIndex = -1;
};

// Nodes live in the arena of the compilation that makes them (common::Arena::current()):
// ownership by unique pointers stays as it is; deleting a node runs its destructor and gives
// its room back to the arena for later annotations and locations. No later node takes a
// deleted node's address: passes keep maps by node address and never forget deleted nodes.
struct Node : symbol_table::NodeBase, AnnotationsHolder, INode {
  explicit Node(NodeKind nodeKind) : NodeBase(static_cast<std::uint32_t>(nodeKind)) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() override;

  static void* operator new(std::size_t size) { return common::Arena::current().allocateDistinct(size, alignof(Node)); }
  static void operator delete(void* address, std::size_t size) noexcept {
    common::Arena::current().releaseDistinct(address, size);
  }

  bool isExternal() const override { return false; }
  virtual void accept(Visitor& visitor) = 0;
  virtual std::unique_ptr<Node> clone() const = 0;

  Node& node() { return *this; }
  const Node& node() const { return *this; }
  const common::SourceLocation& getLocation() const;
  NodeKind nodeKind() const { return static_cast<NodeKind>(kind); }

  // The node part of a copy: kind aside (set by construction), everything but the parent.
  void copyNodePartFrom(const Node& source);

  // Makes the location from the table and the node's offsets when read; the offsets, already
  // set, must agree with the table (LineTable::agrees).
  void setLineTable(const LineTable* table) { location.setTable(table, false); }
  const LineTable* lineTable() const { return location.table(); }

  // The location as a value, the shared empty one when there is none: made from the line table
  // without keeping a record.
  common::SourceLocation locationValue() const;
  // Whether the node has no location, or one in no file or in library text; reads no record.
  bool hasNoUserLocation() const;
  // The path of the node's file, or null when it has no location; reads no record.
  const std::string* locationFile() const;

  static LocationInfo copyLocation(const Node& node);
  static LocationInfo releaseLocation(Node& node);
  static void setLocation(LocationInfo& info, Node& node);

  // With startIndex (in the head the symbols see): offsets into the source text, -1 when
  // unknown; a source file is below 2 GB.
  NodeLocation location;
  std::int32_t endIndex = -1;
  symbol_table::ScopeHandle scope;
  Node* parent = nullptr;
};

// Categories: no fields of their own, never instantiated.
struct Expression : Node {
  using Node::Node;
};
struct Statement : Node {
  using Node::Node;
};
struct Declaration : Statement {
  using Statement::Statement;
};
struct Type : Node {
  using Node::Node;
  virtual bool isExternalType() const = 0;
};
struct Parameter : Node {
  using Node::Node;
};
struct Literal : Expression {
  using Expression::Expression;
};

inline Node& INode::node() { return static_cast<Node&>(*this); }
inline const Node& INode::node() const { return static_cast<const Node&>(*this); }
inline const common::SourceLocation& INode::getLocation() const { return node().getLocation(); }

// False for no node.
inline bool isKind(const Node* node, NodeKind kind) { return node != nullptr && node->kind == kind; }

// The base of the mixins (Symboled, Named and the parts built on them). Every concrete class
// lists its category first and a mixin next, and categories add no fields, so the mixin part
// starts right after the node part (the node tests check this for every class): the part finds
// its node without the word per node and per part a virtual base would cost.
class NodePart {
 public:
  Node& node() { return *reinterpret_cast<Node*>(reinterpret_cast<char*>(this) - sizeof(Node)); }
  const Node& node() const { return const_cast<NodePart*>(this)->node(); }
  const common::SourceLocation& getLocation() const { return node().getLocation(); }
  // A part passes for its node where a node is asked for as a whole.
  operator INode&() { return node(); }              // NOLINT
  operator const INode&() const { return node(); }  // NOLINT
};

struct Symboled : NodePart {
  const std::shared_ptr<symbol_table::Symbol>& getSymbol() const { return symbol; }
  void setSymbol(std::shared_ptr<symbol_table::Symbol> newSymbol) { symbol = std::move(newSymbol); }

  std::shared_ptr<symbol_table::Symbol> symbol;
};

struct Named : NodePart {
  common::Atom name;
};

template <typename T>
struct Modifier {
  std::uint32_t modifier = PublicModifier;
  std::unique_ptr<T> modified;

  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.modifier, s.modified);
  }
};

// Marks an owned field that is not a child in the tree sense: it is cloned, but
// neither linked to its holder nor visited by default.
template <typename Ref>
struct NotAChild {
  Ref ref;
};
template <typename T>
NotAChild<T&> notAChild(T& field) {
  return {field};
}

// A tuple of references to the fields listed (by value for NotAChild markers).
template <typename... T>
auto fieldTuple(T&&... fields) {
  return std::tuple<T...>(std::forward<T>(fields)...);
}

namespace detail {
// Whether a node class lists fields (leaf classes without fields of their own do not).
template <typename T, typename = void>
struct HasFields : std::false_type {};
template <typename T>
struct HasFields<T, std::void_t<decltype(T::fields(std::declval<T&>()))>> : std::true_type {};
}  // namespace detail

// What every concrete node class declares; the definitions come from the kind table.
#define KELV_NODE(Name, Category)                                                   \
  static constexpr ::kelv::parser::NodeKind kKind = ::kelv::parser::NodeKind::Name; \
  Name() : Category(::kelv::parser::NodeKind::Name) {}                              \
  std::string typeName() const override;                                            \
  void accept(::kelv::parser::Visitor& visitor) override;                           \
  std::unique_ptr<::kelv::parser::Node> clone() const override;                     \
  using Category::node;                                                             \
  using Category::getLocation;

// The node as a concrete node class, or null: what dynamic_cast answers, read from the kind
// (every concrete class is final and has a kind of its own) instead of the type information.
template <typename T>
T* nodeAs(Node* node) {
  static_assert(std::is_final_v<T>, "a concrete node class");
  return node && node->kind == T::kKind ? static_cast<T*>(node) : nullptr;
}
template <typename T>
const T* nodeAs(const Node* node) {
  static_assert(std::is_final_v<T>, "a concrete node class");
  return node && node->kind == T::kKind ? static_cast<const T*>(node) : nullptr;
}
template <typename T, typename U>
T* nodeAs(const std::unique_ptr<U>& node) {
  return nodeAs<T>(node.get());
}

// The node as the concrete class it is known to be (a switch case on its kind, an assertion): the
// static_cast, with the kind checked in debug builds. No node stays no node.
template <typename T>
T* nodeCast(Node* node) {
  static_assert(std::is_final_v<T>, "a concrete node class");
  assert((node == nullptr || node->kind == T::kKind) && "the node is of another kind");
  return static_cast<T*>(node);
}
template <typename T>
const T* nodeCast(const Node* node) {
  static_assert(std::is_final_v<T>, "a concrete node class");
  assert((node == nullptr || node->kind == T::kKind) && "the node is of another kind");
  return static_cast<const T*>(node);
}
template <typename T>
T& nodeCast(Node& node) {
  return *nodeCast<T>(&node);
}
template <typename T>
const T& nodeCast(const Node& node) {
  return *nodeCast<T>(&node);
}

// False when either node has no location or both share one record.
bool isBefore(const Node& a, const Node& b);

// The symbol and the symbols of the declarations around its declaration, outermost first.
std::deque<std::shared_ptr<symbol_table::Symbol>> collectEnclosingDeclarations(
    const std::shared_ptr<symbol_table::Symbol>& symbol);

const common::SourceLocation& emptyLocation();

}  // namespace kelv::parser
