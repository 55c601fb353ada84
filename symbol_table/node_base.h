#pragma once
#include <cstdint>
#include <string>

namespace kelv::symbol_table {

// The head of every syntax-tree node: its kind and the first virtual operations,
// so that symbols can point back to their declaring node without knowing the node classes.
class NodeBase {
 public:
  explicit NodeBase(std::uint32_t nodeKind) : kind(nodeKind) {}
  virtual ~NodeBase() = default;
  virtual bool isExternal() const = 0;
  virtual std::string typeName() const = 0;

  std::uint32_t kind;
  // The node's start offset in its source text, -1 when unknown (see the node): kept here,
  // in the half word the kind leaves.
  std::int32_t startIndex = -1;
};

}  // namespace kelv::symbol_table
