/*
 * Finds what a generic parameter is constrained to and which constraint leads to a given struct.
 * The constraint list is rebuilt from the declaration's recorded types on each call, then
 * completed with defaults if a standard library is present. constraintReaching searches that
 * completed list, so an added object type can be its answer.
 */
#include "frontend/type/utils/generic_constraints.h"

#include "frontend/link/stdlib_symbols.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

std::vector<KelvType> getGenericParameterConstraints(const KelvType& genericParameter, StdlibSymbols& stdlib) {
  std::vector<KelvType> constraints;
  auto symbol = genericParameter.getSymbol();
  // Without a symbol, or with a node of another kind, the parameter is treated as having no
  // written constraints.
  auto* declaration = symbol ? dynamic_cast<parser::GenericParameter*>(symbol->node) : nullptr;
  bool classOrKeyword = false;
  if (declaration != nullptr) {
    for (const auto& node : declaration->constraints) {
      const KelvType& type = node ? global_annotation::getTypeOrNone(*node) : KelvType::noneType();
      if (type.isNone() || type.isError()) continue;
      if ((type.isStruct() && type.getSymbol() && type.getSymbol()->kind == symbol_table::ClassKind) || type.isStar() ||
          type.isEnumKeywordType() || type.isFunctionKeywordType()) {
        classOrKeyword = true;
      }
      constraints.push_back(type);
    }
  }
  if (!stdlib.hasStandardLibrary()) return constraints;
  // An unconstrained parameter gets the star type alone; the object type is not added to it.
  if (constraints.empty()) return {KelvType::starType()};
  // Constraints that name neither a class nor a keyword type leave the base class open, so the
  // object type is appended last, after the written ones.
  if (!classOrKeyword) {
    const KelvType& object = stdlib.getObjectType();
    if (!object.isNone()) constraints.push_back(object);
  }
  return constraints;
}

KelvType constraintReaching(const KelvType& genericParameter, const symbol_table::Symbol& structure,
                            StdlibSymbols& stdlib) {
  auto* target = symbol_table::asStruct(&structure);
  if (target == nullptr) return KelvType::noneType();
  for (const KelvType& constraint : getGenericParameterConstraints(genericParameter, stdlib)) {
    if (!constraint.isStruct()) continue;
    auto* constrained = symbol_table::asStruct(constraint.getSymbol().get());
    // The first match in list order wins, whether it is the target itself or inherits from it.
    if (constrained && (constrained == target || constrained->inheritsFrom(target))) return constraint;
  }
  return KelvType::noneType();
}

}  // namespace kelv::frontend
