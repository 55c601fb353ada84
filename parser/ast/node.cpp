#include "parser/ast/node.h"

#include "parser/ast/nodes.h"

namespace kelv::parser {

// Every node pays for its head (vptr and kind, annotations, location, offsets, parent, scope):
// a word more costs megabytes on a large program. The head fills its words, so no mixin part
// is laid into a tail of it (NodePart counts on that).
static_assert(sizeof(Node) == 48, "the node head changed size");
static_assert(std::is_empty_v<INode> && std::is_empty_v<NodePart>, "the node's parts cost no word");

Node::~Node() = default;

const common::SourceLocation& emptyLocation() { return common::SourceLocation::emptyLocation(); }

const common::SourceLocation& Node::getLocation() const { return location ? *location : emptyLocation(); }

void Node::copyNodePartFrom(const Node& source) {
  location = source.location;
  startIndex = source.startIndex;
  endIndex = source.endIndex;
  scope = source.scope;
  copyAnnotationsFrom(source);
}

LocationInfo Node::copyLocation(const Node& node) {
  LocationInfo info;
  info.location = node.location;
  info.startIndex = node.startIndex;
  info.endIndex = node.endIndex;
  return info;
}

LocationInfo Node::releaseLocation(Node& node) {
  LocationInfo info;
  info.location = std::move(node.location);
  info.startIndex = node.startIndex;
  info.endIndex = node.endIndex;
  node.startIndex = -1;
  node.endIndex = -1;
  return info;
}

void Node::setLocation(LocationInfo& info, Node& node) {
  node.location = std::move(info.location);
  node.startIndex = info.startIndex;
  node.endIndex = info.endIndex;
  info.startIndex = -1;
  info.endIndex = -1;
}

bool isBefore(const Node& a, const Node& b) {
  if (!a.location || !b.location || &a == &b) return false;
  return common::SourceLocation::startsBefore(*a.location, *b.location);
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
