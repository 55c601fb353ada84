#pragma once
#include "frontend/type/kelv_type.h"

namespace kelv::frontend {

// One callback per component type; a visitor that wants the whole tree calls the traversal
// again from its visit.
class SingleTypeVisitor {
 public:
  virtual ~SingleTypeVisitor() = default;
  virtual void visit(const KelvType& type) = 0;
};

// The direct components: an array's element; a callable's return type, declared parameter
// types and generic arguments; a class type's generic arguments; an enumeration's underlying
// type; an optional's inner type; a type list's members.
void forEachComponentType(SingleTypeVisitor& visitor, const KelvType& type);
// The return type and the generic arguments only, for callers that walk parameters themselves.
void forEachNonParameterComponent(SingleTypeVisitor& visitor, const KelvType& type);

}  // namespace kelv::frontend
