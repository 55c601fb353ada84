/*
 * Records module files as plain pointers in call order, duplicates included; ownership stays with
 * the caller. The remaining steps change nothing.
 */
#include "frontend/module_map_builder.h"

namespace kelv::frontend {

void ModuleMapBuilder::addModuleFile(parser::Program& program) { moduleFiles_.push_back(&program); }
void ModuleMapBuilder::registerClassesInScope(symbol_table::SymbolTable&) {}
void ModuleMapBuilder::attachClassMap(Programs&) {}
void ModuleMapBuilder::mergeModuleScopes() {}

}  // namespace kelv::frontend
