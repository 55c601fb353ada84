/*
 * Answers each modifier query with an empty bit set, whatever the node.
 */
#include "frontend/modifiers_resolver.h"

namespace kelv::frontend {

Modifiers ModifiersResolver::getModifiers(const parser::Node&) { return 0; }

}  // namespace kelv::frontend
