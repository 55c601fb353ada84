#pragma once
#include <cstdint>
#include <string>

namespace kelv::symbol_table {

// The head of every syntax-tree node: its kind and the first virtual operations,
// so that symbols can point back to their declaring node without knowing the node classes.
class NodeBase {
 public:
  explicit NodeBase(std::uint32_t nodeKind) : kind(static_cast<std::uint16_t>(nodeKind)) {}
  virtual ~NodeBase() = default;
  virtual bool isExternal() const = 0;
  virtual std::string typeName() const = 0;

  // Node kinds number fewer than a hundred: the half word left holds a flag below.
  std::uint16_t kind;
  // An identifier's own field (whether it is resolved by scope lookup), kept in the head's
  // spare byte: identifiers are the most numerous nodes, and as a field of their own it would
  // take them from 56 bytes to 64. No other kind sets it, and a node's head copied to
  // another node (copyNodePartFrom) leaves it as it is.
  bool isReference = false;
  // The node's start offset in its source text, -1 when unknown (see the node): kept here,
  // in the word beside the kind.
  std::int32_t startIndex = -1;
};

}  // namespace kelv::symbol_table
