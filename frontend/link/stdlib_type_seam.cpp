/*
 * Answers a few questions about symbols, declarations and callable types by passing them on to the
 * type creator, the annotations on the nodes and KelvType itself. The functions keep no state and
 * can be called in any order. Those that read the struct or callable part of a type test its tag
 * first, and give null, an empty list, zero or `kNoVariadic` for a type of another kind.
 */
#include "frontend/link/stdlib_type_seam.h"

#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::type_seam {

KelvType structTypeOf(const std::shared_ptr<symbol_table::Symbol>& structSymbol) {
  return TypeCreator::typeOfStruct(structSymbol);
}

const symbol_table::Symbol* structSymbolOf(const KelvType& type) {
  return type.getTag() == KelvType::Struct ? type.getStructObj().symbol.get() : nullptr;
}

bool isGenericWithoutArguments(const KelvType& type) { return type.isGenericWithoutArguments(); }

KelvType recordedCallableTypeOf(const parser::Node& declaration) {
  return global_annotation::getFunctionType(declaration);
}

KelvType declaredCallableTypeOf(const parser::Node& declaration, bool constructor) {
  auto& node = const_cast<parser::Node&>(declaration);
  if (constructor) {
    // A node of another kind gives the none type rather than being read as a function.
    if (auto* ctor = dynamic_cast<parser::ConstructorDeclaration*>(&node))
      return TypeCreator::getConstructorType(*ctor);
    return KelvType::noneType();
  }
  return TypeCreator::getFunctionType(node);
}

KelvType declaredTypeOf(const parser::Node& declaration) { return global_annotation::getTypeOrError(declaration); }

std::vector<KelvType> parameterTypesOf(const KelvType& callable, std::uint64_t count) {
  if (callable.getTag() != KelvType::Callable) return {};
  // An empty result has two readings: a callable without parameters, or a lookup that gave no
  // list.
  auto types = callable.getParameterTypes(count == ~std::uint64_t{0} ? callable.getParameterCount() : count);
  return types ? *types : std::vector<KelvType>{};
}

std::uint64_t parameterCountOf(const KelvType& callable) {
  return callable.getTag() == KelvType::Callable ? callable.getParameterCount() : 0;
}

std::uint64_t variadicIndexOf(const KelvType& callable) {
  return callable.getTag() == KelvType::Callable ? callable.getVariadicParameterIndex() : KelvType::kNoVariadic;
}

KelvType stringType() { return KelvType::stringType(); }

KelvType externalType() { return KelvType::externalType(); }

}  // namespace kelv::frontend::type_seam
