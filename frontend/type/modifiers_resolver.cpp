/*
 * Collects the modifiers wrapped around a declaration into a bit mask, climbing parent links until
 * a node that isn't a modifier.
 */
#include "frontend/type/modifiers_resolver.h"

#include "parser/ast/nodes.h"

namespace kelv::frontend {

Modifiers ModifiersResolver::getModifiers(const parser::Node& declaration) const {
  Modifiers modifiers = 0;
  for (const parser::Node* above = declaration.parent; above != nullptr; above = above->parent) {
    std::uint32_t id = 0;
    if (const auto* statement = dynamic_cast<const parser::StatementModifier*>(above)) {
      id = statement->modifier;
    } else if (const auto* parameter = dynamic_cast<const parser::ParameterModifier*>(above)) {
      id = parameter->modifier;
    } else {
      break;
    }
    // Shifting a 32-bit value by 32 or more is undefined, so larger ids are left out.
    if (id < 32) modifiers |= 1u << id;
  }
  return modifiers;
}

}  // namespace kelv::frontend
