#include "parser/ast/node.h"

#include <cstddef>

#include "parser/ast/line_table.h"
#include "parser/ast/nodes.h"

namespace kelv::parser {

// Every node pays for its head (vptr and kind, annotations, location, offsets, parent, scope):
// a word more costs megabytes on a large program. The head fills its words, so no mixin part
// is laid into a tail of it (NodePart counts on that).
static_assert(sizeof(Node) == 48, "the node head changed size");
static_assert(std::is_empty_v<INode> && std::is_empty_v<NodePart>, "the node's parts cost no word");
// The head keeps the kind in 16 bits and an identifier's flag beside it.
#define KELV_NODE_KIND_FITS(name, number, category) static_assert((number) < (1 << 16), "a kind outgrew the head");
KELV_NODE_KINDS(KELV_NODE_KIND_FITS)
#undef KELV_NODE_KIND_FITS
static_assert(sizeof(Identifier) == 56, "an identifier's flag left the head");

static_assert(std::is_standard_layout_v<LocationInfo>, "a location finds the offsets of its LocationInfo");

Node::~Node() = default;

namespace {

// Where a node's location sits in it, so that a location made from a line table finds the
// node's offsets. Nodes have no virtual base, so the place is the same in every node class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr std::size_t kLocationOffset = offsetof(Node, location);
#pragma GCC diagnostic pop

// Whether a location made from the table may be carried into a node of the current arena:
// the table lives as long as its own arena.
const LineTable* tableToCarry(const NodeLocation& location) {
  const LineTable* table = location.table();
  return table != nullptr && &table->arena() == &common::Arena::current() ? table : nullptr;
}

// Where a node with a location starts, reading no record.
LineTable::Position startOf(const Node& node) {
  if (const LineTable* table = node.location.table()) return table->at(node.startIndex);
  return {node.location->startLine, node.location->startColumn};
}

}  // namespace

common::SourceLocation* NodeLocation::resolve() const {
  const LineTable* lines = table();
  std::int32_t start = -1;
  std::int32_t end = -1;
  if ((word_ & kInfoBit) != 0) {
    const auto& info = *reinterpret_cast<const LocationInfo*>(this);
    start = info.startIndex;
    end = info.endIndex;
  } else {
    const auto& node = *reinterpret_cast<const Node*>(reinterpret_cast<const char*>(this) - kLocationOffset);
    start = node.startIndex;
    end = node.endIndex;
  }
  void* memory = lines->arena().allocate(sizeof(common::SourceLocation), alignof(common::SourceLocation));
  auto* made = new (memory) common::SourceLocation(lines->locate(start, end));
  word_ = wordOf(made);
  return made;
}

const common::SourceLocation& emptyLocation() { return common::SourceLocation::emptyLocation(); }

const common::SourceLocation& Node::getLocation() const { return location ? *location : emptyLocation(); }

void Node::copyNodePartFrom(const Node& source) {
  if (const LineTable* table = tableToCarry(source.location)) {
    location.setTable(table, false);
  } else {
    location = source.location;
  }
  startIndex = source.startIndex;
  endIndex = source.endIndex;
  scope = source.scope;
  copyAnnotationsFrom(source);
}

common::SourceLocation Node::locationValue() const {
  if (const LineTable* table = location.table()) return table->locate(startIndex, endIndex);
  return getLocation();
}

bool Node::hasNoUserLocation() const {
  if (!location) return true;
  if (const LineTable* table = location.table()) return table->library() || !table->file();
  return location->library || !location->file;
}

const std::string* Node::locationFile() const {
  if (!location) return nullptr;
  if (const LineTable* table = location.table()) return table->file().get();
  return location->file.get();
}

LocationInfo Node::copyLocation(const Node& node) {
  LocationInfo info;
  if (const LineTable* table = tableToCarry(node.location)) {
    info.location.setTable(table, true);
  } else {
    info.location = node.location;
  }
  info.startIndex = node.startIndex;
  info.endIndex = node.endIndex;
  return info;
}

LocationInfo Node::releaseLocation(Node& node) {
  LocationInfo info;
  if (const LineTable* table = tableToCarry(node.location)) {
    info.location.setTable(table, true);
    node.location.reset();
  } else {
    info.location = std::move(node.location);
  }
  info.startIndex = node.startIndex;
  info.endIndex = node.endIndex;
  node.startIndex = -1;
  node.endIndex = -1;
  return info;
}

void Node::setLocation(LocationInfo& info, Node& node) {
  if (const LineTable* table = tableToCarry(info.location)) {
    node.location.setTable(table, false);
    info.location.reset();
  } else {
    node.location = std::move(info.location);
  }
  node.startIndex = info.startIndex;
  node.endIndex = info.endIndex;
  info.startIndex = -1;
  info.endIndex = -1;
}

bool isBefore(const Node& a, const Node& b) {
  if (!a.location || !b.location || &a == &b) return false;
  // Within one table, offsets keep the order of lines and columns.
  const LineTable* table = a.location.table();
  if (table != nullptr && table == b.location.table()) return a.startIndex < b.startIndex;
  const LineTable::Position from = startOf(a);
  const LineTable::Position to = startOf(b);
  return from.line < to.line || (from.line == to.line && from.column < to.column);
}

bool IdentifierType::isExternalType() const { return keyword && name == "external"; }

bool FormalParameter::isExternal() const { return type && type->isExternalType(); }
bool VariableDeclaration::isExternal() const { return type && type->isExternalType(); }
bool FunctionDeclaration::isExternal() const { return returnType && returnType->isExternalType(); }
bool FunctionExpression::isExternal() const { return returnType && returnType->isExternalType(); }

bool VariableDeclarator::isExternal() const {
  const auto* declaration = dynamic_cast<const VariableDeclaration*>(parent);
  return declaration != nullptr && declaration->isExternal();
}

bool GenericInstantiationArguments::hasVariances() const {
  for (auto variance : variances) {
    if (variance != Variance::None) return true;
  }
  return false;
}

}  // namespace kelv::parser
