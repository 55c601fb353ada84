/*
 * Answers type queries about declarations; a formal parameter's type is looked up on its node, so
 * it must be recorded there before the query.
 */
#include "frontend/type/type_creator.h"

#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

KelvType TypeCreator::typeOfFormalParameter(const parser::FormalParameter& parameter, bool) {
  return global_annotation::getTypeOrNone(parameter);
}

KelvType TypeCreator::typeOfGenericParameter(const std::shared_ptr<symbol_table::Symbol>&) {
  return KelvType::fromTag(KelvType::GenericParameter);
}

}  // namespace kelv::frontend
