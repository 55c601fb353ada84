#pragma once
#include <memory>
#include <type_traits>

#include "parser/ast/node.h"
#include "symbol_table/symbol.h"

namespace kelv::parser {

// The node that declares a symbol, null for none (or no symbol): symbols hold it as a NodeBase,
// below the tree model. As a concrete class T the kind is checked in debug builds (nodeCast); as
// Node or a category it is the plain cast.
template <typename T = Node>
T* symbolNode(const symbol_table::Symbol& symbol) {
  auto* node = static_cast<Node*>(symbol.node);
  if constexpr (std::is_final_v<T>) {
    return nodeCast<T>(node);
  } else {
    return static_cast<T*>(node);
  }
}
template <typename T = Node>
T* symbolNode(const symbol_table::Symbol* symbol) {
  return symbol ? symbolNode<T>(*symbol) : nullptr;
}
template <typename T = Node>
T* symbolNode(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  return symbolNode<T>(symbol.get());
}

}  // namespace kelv::parser
