#include "frontend/inline/inliner.h"

namespace kelv::frontend {

void inlineCalls(Programs&, StdlibSymbols&, ModifiersResolver&, ITypeUtils&, TransformationHelper&, TypeUnifier&) {}

}  // namespace kelv::frontend
