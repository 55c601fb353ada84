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

  // Node kinds number fewer than a hundred: the half word left holds the flags below.
  std::uint16_t kind;
  // The two bytes beside the kind hold the flags of the most numerous kinds, each kind's under
  // its own names (documented at the node classes), which would otherwise take a word of their
  // own: an identifier's `isReference` (56 bytes instead of 64), a member expression's
  // `computed` and `optional` (64 instead of 72), an identifier type's `keyword` and `member`
  // (56 instead of 64). A node reads only its own kind's names; no other kind sets them, and a
  // node's head copied to another node (copyNodePartFrom) leaves them as they are.
  union {
    bool isReference = false;
    bool computed;
    bool keyword;
  };
  union {
    bool optional = false;
    bool member;
  };
  // The node's start offset in its source text, -1 when unknown (see the node): kept here,
  // in the word beside the kind.
  std::int32_t startIndex = -1;
};

}  // namespace kelv::symbol_table
