#pragma once
#include <memory>

#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"

namespace kelv::frontend {

// A node the typed node builder made, given its scope and, unless none, its type. The scope comes
// as a weak pointer from callers, or as the handle of a node already built: a handle is copied as
// it is, where a weak pointer is locked to find its scope's handle.
template <typename T, typename ScopeOf>
std::unique_ptr<T> stamped(std::unique_ptr<T> node, const ScopeOf& scope, const KelvType& type = KelvType()) {
  node->scope = scope;
  if (!type.isNone()) global_annotation::setType(*node, type);
  return node;
}

}  // namespace kelv::frontend
