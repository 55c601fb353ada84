#pragma once
#include "frontend/programs.h"

namespace kelv::parser::serial {

// Whether this build carries the embedded standard library.
bool hasEmbeddedStandardLibrary();

// The programs of the embedded library with parent links and symbol tables; empty when none loads.
frontend::Programs loadStandardLibrary();

}  // namespace kelv::parser::serial
