#pragma once
#include <cstdint>

namespace kelv::parser {
struct Node;
}
namespace kelv::frontend {
class ModifiersResolver;
}

namespace kelv::backend::js {

// Whether the declaration's resolved modifiers hold the id; false without a resolver.
bool hasResolvedModifier(const frontend::ModifiersResolver* modifiers, const parser::Node& declaration,
                         std::uint32_t id);

}  // namespace kelv::backend::js
