#pragma once

struct duk_hthread;

namespace kelv::compiler {

// Installs the script's "console": log, info, debug, trace and assert write to standard output;
// warn, error, exception and dir to standard error; any other member is a function that does nothing.
void installConsole(duk_hthread* context);

}  // namespace kelv::compiler
