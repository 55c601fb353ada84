#include "frontend/link/stdlib_type_seam.h"

#include <limits>

#include "parser/ast/global_annotations.h"

namespace kelv::frontend::type_seam {

KelvType structTypeOf(const std::shared_ptr<symbol_table::Symbol>&) { return KelvType::noneType(); }

bool isGenericWithoutArguments(const KelvType&) { return false; }

KelvType recordedCallableTypeOf(const parser::Node& declaration) {
  return global_annotation::getFunctionType(declaration);
}

KelvType declaredCallableTypeOf(const parser::Node&, bool) { return KelvType::noneType(); }

KelvType declaredTypeOf(const parser::Node& declaration) { return global_annotation::getTypeOrError(declaration); }

std::vector<KelvType> parameterTypesOf(const KelvType&, std::uint64_t) { return {}; }

std::uint64_t parameterCountOf(const KelvType&) { return 0; }

std::uint64_t variadicIndexOf(const KelvType&) { return std::numeric_limits<std::uint64_t>::max(); }

KelvType stringType() { return KelvType::noneType(); }

KelvType externalType() { return KelvType::noneType(); }

}  // namespace kelv::frontend::type_seam
