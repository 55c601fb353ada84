#pragma once
#include <memory>

#include "frontend/link/linker.h"

namespace kelv::parser {
struct ClassDeclaration;
}
namespace kelv::symbol_table {
class Class;
}

namespace kelv::frontend {

// Appends an empty, parameterless constructor to the class, with scopes and a "<this>" symbol
// as if it had been parsed.
void insertDefaultConstructor(parser::ClassDeclaration& classNode, const std::shared_ptr<symbol_table::Class>& cls);

}  // namespace kelv::frontend
