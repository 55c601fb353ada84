/*
 * Tests one id against the modifiers a resolver reports for a declaration.
 */
#include "backend/js/modifier_bits.h"

#include "parser/ast/modifiers_resolver.h"

namespace kelv::backend::js {

bool hasResolvedModifier(const frontend::ModifiersResolver* modifiers, const parser::Node& declaration,
                         std::uint32_t id) {
  // Null is tested first, so && skips the dereference.
  return modifiers && modifiers->getModifiers(declaration).has(id);
}

}  // namespace kelv::backend::js
