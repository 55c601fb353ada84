/*
 * The marking pass has an empty body and leaves the programs untouched.
 */
#include "frontend/split/marker.h"

namespace kelv::frontend {

void runMarker(Programs&, ModifiersResolver&, StdlibSymbols&, TransformUtils&, TransformationHelper&,
               IClosureGenerator&) {}

}  // namespace kelv::frontend
