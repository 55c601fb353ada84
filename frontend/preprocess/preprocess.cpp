/*
 * Runs as a step that leaves programs and services unchanged.
 */
#include "frontend/preprocess/preprocess.h"

namespace kelv::frontend {

void runPreprocess(Programs&, StdlibSymbols&, ModifiersResolver&, TransformationHelper&) {}

}  // namespace kelv::frontend
