/*
 * Stamps a node and then its descendants with the error type, using one generated visitor method
 * per node kind in KELV_VISIT_ORDER.
 */
#include "frontend/check/error_marker.h"

#include "frontend/check/type_store.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {

class ErrorMarker::_Visitor : public parser::Visitor {
 public:
#define KELV_MARK_VISIT(Name)                         \
  void visit(parser::Name& node) override {           \
    type_store::setType(node, KelvType::errorType()); \
    visitChildren(node);                              \
  }
  KELV_VISIT_ORDER(KELV_MARK_VISIT)
#undef KELV_MARK_VISIT
};

ErrorMarker::ErrorMarker() : visitor_(std::make_unique<_Visitor>()) {}
// Defined here because the header only declares _Visitor, and unique_ptr needs the complete class
// to delete it.
ErrorMarker::~ErrorMarker() = default;

void ErrorMarker::mark(parser::Node& node) {
  if (node.nodeKind() == parser::NodeKind::Program) return;
  node.accept(*visitor_);
}

}  // namespace kelv::frontend
