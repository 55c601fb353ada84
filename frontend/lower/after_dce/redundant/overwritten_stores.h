#pragma once
#include <memory>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::frontend {

class ModifiersResolver;

// Drops each store `o.f = v` among the statements' opening run that a later store of that run
// overwrites: `o` is `this` or a parameter of the function, `f` a field, and every statement of
// the run an assignment or declaration whose value is inert and reads nothing of `this`, so
// that no code runs between the two stores. The order in which the run first gives each object
// each field is kept, so the objects' own properties enumerate as before.
void dropOverwrittenStores(std::vector<std::unique_ptr<parser::Statement>>& statements,
                           const std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                           const ModifiersResolver& modifiers);

}  // namespace kelv::frontend
