#pragma once
// The few type-model operations the library-symbol lookups need, in one place.
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct Node;
}

namespace kelv::frontend::type_seam {

// The class type without generic arguments of a class or interface symbol.
KelvType structTypeOf(const std::shared_ptr<symbol_table::Symbol>& structSymbol);
// The class or interface of a struct type, read in place; null for any other type.
const symbol_table::Symbol* structSymbolOf(const KelvType& type);
// A generic class type written without its arguments.
bool isGenericWithoutArguments(const KelvType& type);
// The callable type the type checker recorded for a declaration; none when it recorded none.
KelvType recordedCallableTypeOf(const parser::Node& declaration);
// The callable type of a function or constructor declaration.
KelvType declaredCallableTypeOf(const parser::Node& declaration, bool constructor);
// The type stored on a declaration node, the error type when none is stored.
KelvType declaredTypeOf(const parser::Node& declaration);
// Parameter types of a callable, for `count` arguments (all parameters when count is ~0).
std::vector<KelvType> parameterTypesOf(const KelvType& callable, std::uint64_t count);
std::uint64_t parameterCountOf(const KelvType& callable);
// ~0 when the callable has no variadic parameter.
std::uint64_t variadicIndexOf(const KelvType& callable);
KelvType stringType();
KelvType externalType();

}  // namespace kelv::frontend::type_seam
