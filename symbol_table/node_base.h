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

  // 32 bits leave the rest of the word to the first fields of the node.
  std::uint32_t kind;
};

}  // namespace kelv::symbol_table
