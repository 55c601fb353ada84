#pragma once
// Every type the checker stores goes through here. A provisional type (a literal's candidate list, a nested
// external dictionary, the none type) is settled once the tree is typed; the stores of those are counted, so
// that a body typed without storing one can be passed by when settling.
#include <cstdint>
#include <utility>

#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"

namespace kelv::frontend::type_store {

inline bool isProvisional(const KelvType& type) {
  const auto tag = type.getTag();
  return tag == KelvType::TypeList || tag == KelvType::NestedExternalDictionary || tag == KelvType::None;
}

// The provisional types stored on this thread so far: only differences are meaningful.
inline std::uint64_t& provisionalStores() {
  thread_local std::uint64_t stores = 0;
  return stores;
}

inline void note(const KelvType& type) {
  if (isProvisional(type)) ++provisionalStores();
}

inline void setType(parser::Node& node, const KelvType& type) {
  note(type);
  global_annotation::setType(node, type);
}

inline void setType(parser::Node& node, KelvType&& type) {
  note(type);
  global_annotation::setType(node, std::move(type));
}

inline void setTypeIfNone(parser::Node& node, const KelvType& type) {
  note(type);
  global_annotation::setTypeIfNone(node, type);
}

}  // namespace kelv::frontend::type_store
