#pragma once
#include <memory>
#include <string>

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// The symbol that the one-line library program "external <name>;" declares, parsed once per
// process and kept: intrinsic names are bound to it.
std::shared_ptr<symbol_table::Symbol> getExternalDeclaration(const std::string& name);

}  // namespace kelv::frontend
