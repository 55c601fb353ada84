#pragma once
#include <string>

#include "compiler/console_style.h"

namespace kelv::compiler {

// Runs the JavaScript text in a fresh engine heap; false when the script threw
// (the "Execution Error:" line is then on standard error).
bool runScript(const std::string& code, ConsoleStyle& errorStyle);

}  // namespace kelv::compiler
