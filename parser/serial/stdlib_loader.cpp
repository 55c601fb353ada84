#include "parser/serial/stdlib_loader.h"

#include "parser/nodes.h"

namespace kelv::parser::serial {

bool hasEmbeddedStandardLibrary() { return false; }

frontend::Programs loadStandardLibrary() { return {}; }

}  // namespace kelv::parser::serial
