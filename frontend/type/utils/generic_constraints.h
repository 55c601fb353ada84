#pragma once
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::frontend {

class StdlibSymbols;

// The constraint types of a generic parameter type, as typed on its declaration. With the
// standard library a parameter without constraints is constrained by `*`, and one with only
// interface or primitive constraints also by System.Object.
std::vector<KelvType> getGenericParameterConstraints(const KelvType& genericParameter, StdlibSymbols& stdlib);

}  // namespace kelv::frontend
