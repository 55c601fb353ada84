/*
 * Leaves the programs exactly as they are and reads no argument.
 */
#include "frontend/conversion/implicit_casts.h"

namespace kelv::frontend {

void insertImplicitCasts(Programs&, StdlibSymbols&, PrimitiveWrapperMapper&, TransformationHelper&,
                         TransformUtils&) {}

}  // namespace kelv::frontend
