#pragma once
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class StdlibSymbols;

// The constraint types of a generic parameter type, as typed on its declaration. With the
// standard library a parameter without constraints is constrained by `*`, and one with only
// interface or primitive constraints also by System.Object.
std::vector<KelvType> getGenericParameterConstraints(const KelvType& genericParameter, StdlibSymbols& stdlib);

// The first constraint of a generic parameter type that is a class or interface type whose
// declaration is `structure` or inherits from it: what a member of `structure` reached through
// a value of the parameter's type belongs to. None when no constraint reaches it.
KelvType constraintReaching(const KelvType& genericParameter, const symbol_table::Symbol& structure,
                            StdlibSymbols& stdlib);

}  // namespace kelv::frontend
