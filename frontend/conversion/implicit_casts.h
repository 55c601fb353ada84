#pragma once
#include "frontend/programs.h"

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class TransformationHelper;
class TransformUtils;

// Makes every implicit conversion that changes a value's run-time representation an explicit
// cast, so that the later passes see each place where a value crosses such a boundary.
void insertImplicitCasts(Programs& programs, StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper,
                         TransformationHelper& context, TransformUtils& utils);

}  // namespace kelv::frontend
